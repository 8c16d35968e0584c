/*
 * Reads .opendrain and .opensource lines into one record per pin, then files each record by part
 * and pin in the settings that part lines share. Reading only spreads out ranges and counts pins.
 * Whether the part and pin exist is checked at placing, against the index that partSettings builds
 * on first use.
 */
#include "testbench/file/line_kinds.h"
#include "testbench/circuit/bench_part.h"
#include "testbench/file/nearest_name.h"
#include "testbench/lines/part_settings.h"

namespace velmo::testbench {

namespace {

// Every record carries the part's word as well as its own pin's, so an error found at placing can
// still mark the right one.
bool readPinMode(BenchLine& line, BenchFile& bench, bool openSource) {
    std::string part;
    if (!line.name(part, "the part")) return false;
    const WordSpan partWord = line.taken();
    if (line.atEnd()) return line.fail("name the part's pins after the part");
    while (!line.atEnd()) {
        PinModeLine m;
        m.line = line.lineNumber();
        m.part = part;
        m.partWord = partWord;
        m.openSource = openSource;
        if (!line.name(m.pin, "a pin")) return false;
        m.pinWord = line.taken();
        std::string stem;
        int first = 0, last = 0;
        if (splitRange(m.pin, stem, first, last)) {
            // The width is checked before rangeNames makes a name for each pin, so a huge range
            // costs nothing.
            if (rangeWidth(first, last) > 65536) return line.fail("pins " + m.pin + " are more than a script can have");
            if (bench.modePins + static_cast<size_t>(rangeWidth(first, last)) > kMaxPins)
                return line.fail("a bench names at most 1,048,576 pins in .opendrain and .opensource");
            for (const std::string& pin : rangeNames(stem, first, last)) {
                m.pin = pin;
                // Kept as a copy, because the loop reuses m for the next pin of the range.
                keep(line, bench, m);
                ++bench.modePins;
            }
            continue;
        }
        keep(line, bench, std::move(m));
        ++bench.modePins;
    }
    return true;
}
bool readOpenDrain(BenchLine& line, BenchFile& bench) { return readPinMode(line, bench, false); }
bool readOpenSource(BenchLine& line, BenchFile& bench) { return readPinMode(line, bench, true); }

bool knownPin(Placement& circuit, PartSettings& kept, const PinModeLine& m) {
    const std::string& part = m.part;
    const std::string& pin = m.pin;
    // Parts are looked up in lower case and pins by canonical name, the forms partPin is keyed by.
    const auto p = kept.partPin.find(lower(part));
    if (p == kept.partPin.end()) return noPart(circuit, m.line, part, m.partWord);
    if (p->second.count(canonicalPinName(pin)) != 0) return true;
    return circuit.fail(m.line, m.pinWord,
                        part + " has no pin " + pin + " on its part line" +
                            didYouMean(canonicalPinName(pin), {p->second.begin(), p->second.end()}),
                        bench_code::kUnknownName);
}

bool placePinMode(const ParsedLine& line, Placement& circuit) {
    const PinModeLine& m = recordOf<PinModeLine>(line);
    PartSettings& kept = partSettings(circuit);
    if (!knownPin(circuit, kept, m)) return false;
    // The map holds a pointer to the line's record, which must outlive the settings. emplace
    // leaves an existing entry alone, so of two lines naming one pin the first placed counts.
    kept.pinMode.emplace(std::make_pair(lower(m.part), canonicalPinName(m.pin)), &m);
    return true;
}

}  // namespace

const LineKind openDrainLine = {".opendrain", ".opendrain PART PIN...",
    "The part's pins drive 0 strongly and release for 1.", readOpenDrain, PlaceStage::PinModes, placePinMode};
const LineKind openSourceLine = {".opensource", ".opensource PART PIN...",
    "The part's pins drive 1 strongly and release for 0.", readOpenSource, PlaceStage::PinModes, placePinMode};

}  // namespace velmo::testbench
