/*
 * Turns one X line into a PartLine: a name, at most one script word, pins with their nets and,
 * after PARAMS:, properties. Ranges are spread into single pins here, so placement pairs one pin
 * with one net. The bench's partLines and partPins carry the names and the pin total from one X
 * line to the next. Pin names are not checked against the script until placePartLine runs at the
 * Parts stage.
 */
#include "testbench/file/line_kinds.h"
#include "testbench/lines/part_placement.h"

namespace velmo::testbench {

namespace {

// Xname [SCRIPT] PIN=NET ... [PARAMS: NAME=VALUE ...]
bool readPart(BenchLine& line, BenchFile& bench) {
    PartLine part;
    part.line = line.lineNumber();
    part.name = line.take().text;
    // The name still has its X, so a bare X has length 1 and is refused.
    if (part.name.size() < 2) return line.fail("a part needs a name after X, e.g. XU1");
    if (bench.partLines.size() >= kMaxParts) return line.fail("a bench places at most 10,000 parts");
    const size_t pinsBefore = bench.partPins;
    bool inParams = false;
    while (!line.atEnd()) {
        const BenchWord w = line.peek();
        if (w.is("params:") || w.is("params")) {
            line.take();
            if (inParams) return line.failTaken("PARAMS: is given twice");
            inParams = true;
            continue;
        }
        std::string key, value;
        // A word that is not NAME=VALUE can only be the script, and only while no script, pin or
        // PARAMS: has come before it.
        if (!line.keyValue(key, value)) {
            line.take();
            if (inParams) return line.failTaken("PARAMS: wants NAME=VALUE, not '" + w.text + "'");
            if (!part.script.empty()) return line.failTaken("a part has one script; '" + w.text + "' is a second");
            if (!part.pins.empty()) return line.failTaken("the script file comes before the pins, not after them");
            part.script = w.text;
            continue;
        }
        if (inParams) {
            part.properties.emplace_back(key, value);
            continue;
        }
        std::string pinStem, netStem;
        int first = 0, last = 0, netFirst = 0, netLast = 0;
        if (splitRange(key, pinStem, first, last)) {
            // A script's PIN array has at most 65,536 elements.
            if (rangeWidth(first, last) > 65536) return line.failTaken("pins " + key + " are more than a script can have");
            std::vector<std::string> nets;
            if (splitRange(value, netStem, netFirst, netLast)) {
                // Pins and nets are paired by position, so four pins against eight nets would
                // leave no partner for some.
                if (rangeWidth(first, last) != rangeWidth(netFirst, netLast))
                    return line.failTaken("pins " + key + " and nets " + value + " differ in width");
                nets = rangeNames(netStem, netFirst, netLast);
            } else {
                if (!validName(value)) return line.failTaken("'" + value + "' is not a net name");
                // A plain net name takes the pins' own numbers: pins 0 to 7 on net D go to the
                // nets of D numbered 0 to 7.
                nets = rangeNames(value, first, last);
            }
            if (pinsBefore + part.pins.size() + nets.size() > kMaxPins)
                return line.fail("a bench connects at most 1,048,576 pins in all");
            const auto pins = rangeNames(pinStem, first, last);
            for (size_t i = 0; i < pins.size(); ++i) part.pins.push_back({pins[i], nets[i], line.taken()});
            continue;
        }
        if (splitRange(value, netStem, netFirst, netLast))
            return line.failTaken("pin " + key + " is one pin, but " + value + " is a range of nets");
        if (!validName(value)) return line.failTaken("'" + value + "' is not a net name");
        part.pins.push_back({key, value, line.taken()});
    }
    // By name, not against every part before it: a bench of many parts
    // reads in time proportional to its size.
    const auto [placed, isNew] = bench.partLines.emplace(lower(part.name), part.line);
    // When the name is taken, emplace hands back the earlier entry, which gives the line to quote;
    // XU1 and xu1 are the same part.
    if (!isNew) return line.fail("part " + part.name + " is already placed on " + bench.lineWords(placed->second));
    // Files a part line names are found beside the bench, wherever velmo runs.
    auto besideBench = [&](const std::string& path) {
        // Reads path[0], so callers must rule out an empty path first. A colon as second character
        // marks a drive letter.
        const bool absolute = path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':');
        return absolute ? path : bench.directory + path;
    };
    if (!part.script.empty()) part.scriptPath = besideBench(part.script);
    for (auto& [key, value] : part.properties)
        if (sameName(key, "HDLFILE") && !value.empty()) value = besideBench(value);
    // Added last, so a line refused above leaves the total as it was.
    bench.partPins += part.pins.size();
    return keep(line, bench, std::move(part));
}

}  // namespace

const LineKind partLine = {"x", "Xname [SCRIPT] PIN=NET ... [PARAMS: NAME=VALUE ...]",
    "Places a part running SCRIPT, its pins connected to nets, its properties after PARAMS:.", readPart,
    PlaceStage::Parts, placePartLine};

}  // namespace velmo::testbench
