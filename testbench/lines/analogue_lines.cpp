/*
 * Reads the analogue lines of a bench: element cards, .op, .ac, .print and the two bridges .dac
 * and .adc. Each reader takes words from a BenchLine, checks them and records the result in the
 * BenchFile, or stops with a message through line.fail. The LineKind records at the end tie a
 * keyword to its reader; the bridges also name placeBridge, which later builds them in the circuit
 * from the stored record. Signals such as V(a,b) have one reader and one way of being written out.
 */
#include "testbench/lines/analogue_lines.h"

#include <cctype>
#include <cmath>

#include "testbench/analogue/element_card.h"
#include "testbench/analogue/solver.h"
#include "testbench/analogue/spice_value.h"
#include "testbench/circuit/placement.h"
#include "testbench/file/line_kinds.h"

namespace velmo::testbench {

namespace {

// A word that reads as a number (with a sign), as the line's readers read it;
// 1M is one, to be refused as the number it was meant to be.
bool isNumber(const BenchWord* w) {
    // A null word is no number, so the result of peekAhead can be passed straight in; a quoted
    // word is a name even when it holds digits.
    if (w == nullptr || w->quoted || w->text.empty()) return false;
    double value = 0;
    analogue::SpiceValueFault fault = analogue::SpiceValueFault::NotANumber;
    return analogue::parseSpiceValue(w->text, value, fault) || fault == analogue::SpiceValueFault::CapitalM;
}

}  // namespace

// A second node is a word that is no number, or a number followed by
// another (the check's value), and not a keyword or the V or I of the
// next signal.
bool readAnalogueSignal(BenchLine& line, AnalogueSignal& signal) {
    std::string kind;
    if (!line.word(kind, "V(node) or I(source)")) return false;
    // Only the first letter is kept, so the caller checks with atAnalogueSignal beforehand that a
    // signal stands here.
    signal.kind = static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
    if (!line.name(signal.a, signal.kind == 'V' ? "the node of V(...)" : "the source of I(...)")) return false;
    if (signal.kind == 'V' && !line.atEnd()) {
        const BenchWord* next = &line.peek();
        const bool keyword = next->is("at") || next->is("from") || next->is("to") || next->is("rising") ||
                             next->is("falling") || next->is("v") || next->is("i") ||
                             next->text.find('=') != std::string::npos;
        // After V(out) 2.5 the 2.5 is a number with no number behind it, so it is left as the
        // value; in V(1,2) 2.5 the 2 is followed by one and becomes the second node.
        if (!keyword && (!isNumber(next) || isNumber(line.peekAhead(1)))) signal.b = line.take().text;
    }
    return true;
}

// Looks without taking anything, so the caller can still read the signal or quote the word in a
// message.
bool atAnalogueSignal(const BenchLine& line) {
    return !line.atEnd() && (line.peek().is("v") || line.peek().is("i"));
}

std::string AnalogueSignal::text() const {
    if (kind == 'I') return "I(" + a + ")";
    return b.empty() ? "V(" + a + ")" : "V(" + a + "," + b + ")";
}

bool readAnalogueElement(BenchLine& line, BenchFile& bench) {
    AnalogueLine element;
    element.line = line.lineNumber();
    element.card = line.text();
    element.name = line.peek().text;
    // Read once here, so that a mistake stops the parse with its line.
    analogue::Circuit scratch;
    std::string error;
    if (!analogue::addElementCard(element.card, scratch, error)) return line.fail(error);
    // Nodes are taken from number 1 up, so node 0 is not listed.
    for (int n = 1; n <= scratch.nodeCount(); ++n) element.nodes.push_back(scratch.nodeName(n));
    // Names are compared in lower case, so r1 and R1 clash. try_emplace leaves the first entry in
    // place, and the message takes its line from there.
    const auto [other, added] = bench.analogueLineOf.try_emplace(lower(element.name), element.line);
    if (!added) return line.fail(element.name + " is already defined on " + bench.lineWords(other->second));
    while (!line.atEnd()) line.take();
    return keep(line, bench, std::move(element));
}

namespace {

bool readOp(BenchLine& line, BenchFile& bench) {
    // A repeated .op is accepted, and the last line's number stays.
    bench.opLine = line.lineNumber();
    return line.endOfLine();
}

bool readAc(BenchLine& line, BenchFile& bench) {
    // A line number of 0 means that no .ac has been read yet.
    if (bench.ac.line != 0) return line.fail(".ac is already given on " + bench.lineWords(bench.ac.line));
    std::string spacing;
    if (!line.word(spacing, "DEC, OCT or LIN")) return false;
    spacing = lower(spacing);
    AcLine& ac = bench.ac;
    if (spacing == "dec") ac.spacing = static_cast<int>(analogue::SweepSpacing::Decade);
    else if (spacing == "oct") ac.spacing = static_cast<int>(analogue::SweepSpacing::Octave);
    else if (spacing == "lin") ac.spacing = static_cast<int>(analogue::SweepSpacing::Linear);
    else return line.fail(".ac wants DEC, OCT or LIN, not '" + spacing + "'");
    if (!line.number(ac.points, "the number of points") || !line.number(ac.start, "the start frequency") ||
        !line.number(ac.stop, "the stop frequency") || !line.endOfLine())
        return false;
    std::vector<double> frequencies;
    std::string error;
    // The frequencies are worked out only to have the range and the number of points checked; the
    // list itself is not kept.
    if (!analogue::sweepFrequencies(static_cast<analogue::SweepSpacing>(ac.spacing), ac.points, ac.start, ac.stop,
                                    frequencies, error))
        return line.fail(error);
    // Set last, so a line that failed a check does not count as given, though some fields of
    // bench.ac may already be written.
    ac.line = line.lineNumber();
    return true;
}

bool readPrint(BenchLine& line, BenchFile& bench) {
    PrintLine print;
    print.line = line.lineNumber();
    // The analysis word is optional; it is taken so as not to be read as a signal, and it is not
    // recorded.
    if (!line.atEnd() && (line.peek().is("tran") || line.peek().is("ac") || line.peek().is("op") ||
                          line.peek().is("dc")))
        line.take();
    while (!line.atEnd()) {
        if (!atAnalogueSignal(line)) return line.fail(".print wants V(node), V(node1,node2) or I(source), not '" +
                                                      line.peek().text + "'");
        // The entry is added first and filled in place; if reading it fails, the whole record is
        // dropped.
        print.signals.emplace_back();
        if (!readAnalogueSignal(line, print.signals.back())) return false;
    }
    if (print.signals.empty()) return line.fail(".print wants the signals to write, e.g. .print tran V(out)");
    return keep(line, bench, std::move(print));
}

// A bridge's record begun with its net and node, in the order its line
// names them: .dac NET NODE, .adc NODE NET.
bool readBridgeEnds(BenchLine& line, bool toAnalogue, BridgeLine& bridge) {
    bridge.line = line.lineNumber();
    bridge.toAnalogue = toAnalogue;
    if (toAnalogue) return line.name(bridge.net, "the digital net") && line.name(bridge.node, "the analogue node");
    return line.name(bridge.node, "the analogue node") && line.name(bridge.net, "the digital net");
}

bool readDac(BenchLine& line, BenchFile& bench) {
    BridgeLine bridge;
    if (!readBridgeEnds(line, true, bridge)) return false;
    while (!line.atEnd()) {
        std::string key, value;
        if (!line.keyValue(key, value)) return line.fail("unexpected '" + line.peek().text + "'");
        key = lower(key);
        // Picks the field the option writes to, null for an unknown one. An option given twice
        // keeps its last value, and one left out keeps the record's default.
        double* target = key == "low" ? &bridge.low : key == "high" ? &bridge.high : key == "rout" ? &bridge.rout : nullptr;
        if (target == nullptr) return line.fail("unknown option " + key + " (LOW=, HIGH=, ROUT=)");
        if (!line.numberText(value, *target, "the option's value")) return false;
    }
    // The negated test refuses a NaN as well as zero and negative values.
    if (!(bridge.rout > 0)) return line.fail("ROUT must be greater than 0");
    return keep(line, bench, std::move(bridge));
}

bool readAdc(BenchLine& line, BenchFile& bench) {
    BridgeLine bridge;
    if (!readBridgeEnds(line, false, bridge)) return false;
    // These record which options were given, since the values alone cannot show whether LOW was
    // set or left at its default.
    bool low = false, high = false, threshold = false;
    while (!line.atEnd()) {
        std::string key, value;
        if (!line.keyValue(key, value)) return line.fail("unexpected '" + line.peek().text + "'");
        key = lower(key);
        double v = 0;
        if (!line.numberText(value, v, "the threshold")) return false;
        if (key == "threshold") {
            // A single threshold is stored as two equal ones, so the record has one form with or
            // without hysteresis.
            bridge.low = bridge.high = v;
            threshold = true;
        } else if (key == "low") {
            bridge.low = v;
            low = true;
        } else if (key == "high") {
            bridge.high = v;
            high = true;
        } else {
            return line.fail("unknown option " + key + " (THRESHOLD=, or LOW= and HIGH=)");
        }
    }
    // The first test refuses a line with neither form or with both, the second one with half a
    // pair. THRESHOLD alone gives true == false and false != false, and passes; LOW alone passes
    // the first test but fails on true != false.
    if (threshold == (low || high) || low != high)
        return line.fail(".adc wants THRESHOLD=V, or LOW=V and HIGH=V for hysteresis");
    // Equal thresholds are allowed, as THRESHOLD= itself produces them.
    if (bridge.low > bridge.high) return line.fail("the LOW threshold is above the HIGH one");
    return keep(line, bench, std::move(bridge));
}

// Serves both bridges. An .adc drives the net, so it is registered as a strong driver at an
// undefined level and gets a driver of its own in the kernel; a .dac only reads the net and passes
// -1 for no driver. The owner text is used only for an .adc.
bool placeBridge(const ParsedLine& line, Placement& circuit) {
    const BridgeLine& b = recordOf<BridgeLine>(line);
    const NetId n = circuit.net(b.net);
    const std::string owner = ".adc on " + circuit.bench().lineWords(b.line);
    if (!b.toAnalogue) circuit.benchLineDrives(n, b.line, owner, Strength::Strong, Level::Undefined);
    const DriverId driver = b.toAnalogue ? -1 : circuit.kernel().addDriver(n, owner);
    circuit.analogue().addBridge(b, n, driver);
    return true;
}

}  // namespace

const LineKind opLine = {".op", ".op", "The analogue operating point.", readOp};
const LineKind acLine = {".ac", ".ac DEC|OCT|LIN POINTS FSTART FSTOP", "An analogue small-signal sweep.", readAc};
const LineKind printLine = {".print", ".print [TRAN|AC|OP|DC] SIGNAL...", "The analogue signals to print.", readPrint};
// Both bridges are placed in the Bridges stage by the same function, which tells them apart by the
// record's toAnalogue flag.
const LineKind dacLine = {".dac", ".dac NET NODE [LOW=V] [HIGH=V] [ROUT=R]",
    "A bridge from a digital net to an analogue node.", readDac, PlaceStage::Bridges, placeBridge, "RD"};
const LineKind adcLine = {".adc", ".adc NODE NET THRESHOLD=V / .adc NODE NET LOW=V HIGH=V",
    "A bridge from an analogue node to a digital net.", readAdc, PlaceStage::Bridges, placeBridge, "RD"};

}  // namespace velmo::testbench
