/*
 * Reads a .control line into a record of part, control, value and optional time, and at placement
 * checks that its part was found. The words taken are kept beside the names so that an error can
 * point at them.
 */
#include "testbench/file/line_kinds.h"
#include "testbench/lines/part_settings.h"

namespace velmo::testbench {

namespace {

// .control PART NAME VALUE [AT T]
bool readControl(BenchLine& line, BenchFile& bench) {
    ControlLine c;
    c.line = line.lineNumber();
    if (!line.name(c.part, "the part")) return false;
    c.partWord = line.taken();
    if (!line.name(c.control, "the CONTROL's name")) return false;
    c.controlWord = line.taken();
    if (!line.word(c.value, "the CONTROL's value")) return false;
    if (!line.atEnd()) {
        if (!line.peek().is("at")) return line.fail("after the value comes AT TIME or nothing");
        line.take();
        if (!line.time(c.at, "the time of the setting")) return false;
        noteTime(bench, c.at);
    }
    if (!line.endOfLine()) return false;
    return keep(line, bench, std::move(c));
}

// Applies no setting itself; it only asks whether the settings already hold this line. They are
// looked up by the record's address, so recordOf must give the stored record and not a copy.
bool placeControlLine(const ParsedLine& line, Placement& circuit) {
    const ControlLine& control = recordOf<ControlLine>(line);
    if (partSettings(circuit).controlsSeen.count(&control) == 0) return noPart(circuit, control.line, control.part, control.partWord);
    return true;
}

}  // namespace

const LineKind controlLine = {".control", ".control PART NAME VALUE [AT TIME]",
    "Sets a CONTROL of a part as its buttons would.", readControl, PlaceStage::Controls, placeControlLine};

}  // namespace velmo::testbench
