// .options NAME=VALUE ...: the analogue solver's tolerances and iteration
// limits. What the solver does not honour is said before the run, as a
// warning, rather than passed over.
#include <cmath>

#include "testbench/analogue/spice_value.h"
#include "testbench/circuit/placement.h"
#include "testbench/file/line_kinds.h"

namespace velmo::testbench {

namespace {

struct HonouredOption {
    const char* name;   // lower case
    double OptionsLine::*target;
    bool whole;         // an iteration count
};
constexpr HonouredOption kHonoured[] = {
    {"reltol", &OptionsLine::reltol, false}, {"abstol", &OptionsLine::abstol, false},
    {"vntol", &OptionsLine::vntol, false},   {"gmin", &OptionsLine::gmin, false},
    {"itl1", &OptionsLine::itl1, true},      {"itl4", &OptionsLine::itl4, true},
};

// The most Newton iterations an option may ask for: enough for any
// circuit that converges at all, few enough that a typo cannot hang a run.
constexpr double kMostIterations = 10000;

bool readOptions(BenchLine& line, BenchFile& bench) {
    OptionsLine options;
    options.line = line.lineNumber();
    while (!line.atEnd()) {
        std::string key, value;
        if (!line.keyValue(key, value)) {
            // A flag (ngspice's NOACCT and the like).
            options.unhonoured.push_back("the bench has no option " + line.take().text + "; it is not honoured");
            continue;
        }
        const std::string name = lower(key);
        if (name == "method") {
            const std::string method = lower(value);
            if (method == "trap" || method == "trapezoidal") continue;
            if (method == "gear") {
                options.unhonoured.push_back(
                    "METHOD=gear is not honoured: the bench integrates with the trapezoidal rule");
                continue;
            }
            return line.fail("METHOD wants trap or gear, not '" + value + "'");
        }
        const HonouredOption* option = nullptr;
        for (const HonouredOption& o : kHonoured)
            if (name == o.name) option = &o;
        if (option == nullptr) {
            options.unhonoured.push_back("the bench has no option " + key + "; it is not honoured");
            continue;
        }
        double v = 0;
        std::string error;
        if (!analogue::parseSpiceValue(value, v, error)) return line.fail(key + ": " + error);
        if (option->whole ? !(v >= 1 && v <= kMostIterations && v == std::floor(v)) : !(v > 0 && std::isfinite(v)))
            return line.fail(option->whole ? key + " wants a whole number of iterations from 1 to 10000"
                                           : key + " wants a value greater than 0");
        if (name == "reltol" && v >= 1) return line.fail("RELTOL is a fraction, below 1");
        options.*(option->target) = v;
    }
    keep(line, bench, std::move(options));
    return true;
}

// The values reach the solver with the analogue half (AnalogueBench::setUp);
// here the warnings, which a bench without one gets too.
bool placeOptions(const ParsedLine& line, Placement& circuit) {
    const OptionsLine& options = recordOf<OptionsLine>(line);
    for (const std::string& why : options.unhonoured) {
        Diagnostic w;
        w.id = DiagnosticId::CompileWarning;
        circuit.bench().placeAt(w, options.line);
        w.code = bench_code::kUnhonouredOption;
        w.text = why;
        circuit.circuit().warnings.push_back(std::move(w));
    }
    return true;
}

}  // namespace

const LineKind optionsLine = {".options", ".options RELTOL= ABSTOL= VNTOL= GMIN= ITL1= ITL4= METHOD=trap",
                              "The analogue solver's tolerances and iteration limits; others are warned of.",
                              readOptions, PlaceStage::AnalogueElements, placeOptions};
const LineKind optionLine = {".option", ".option NAME=VALUE ...", "The same as .options.", readOptions,
                             PlaceStage::AnalogueElements, placeOptions};

}  // namespace velmo::testbench
