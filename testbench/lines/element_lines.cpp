#include "testbench/analogue/element_card.h"
#include "testbench/lines/analogue_lines.h"
#include "testbench/circuit/placement.h"
#include "testbench/file/line_kinds.h"

// The analogue elements: each card is read by the analogue solver's own
// reader (testbench/analogue/element_kinds.h), so that it means to the
// bench what it means to ngspice.
namespace velmo::testbench {

namespace {

bool placeElement(const ParsedLine& line, Placement& circuit) {
    const AnalogueLine& element = recordOf<AnalogueLine>(line);
    std::string why;
    if (analogue::addElementCard(element.card, circuit.analogue().circuit(), why)) return true;
    return circuit.fail(element.line, why, bench_code::kBadElement);
}

}  // namespace

const LineKind resistorLine = {"r", "Rname N1 N2 VALUE", "A resistor between two analogue nodes.", readAnalogueElement,
    PlaceStage::AnalogueElements, placeElement, "RR"};
const LineKind capacitorLine = {"c", "Cname N1 N2 VALUE", "A capacitor between two analogue nodes.",
                                readAnalogueElement,
    PlaceStage::AnalogueElements, placeElement, "RR"};
const LineKind inductorLine = {"l", "Lname N1 N2 VALUE", "An inductor between two analogue nodes.", readAnalogueElement,
    PlaceStage::AnalogueElements, placeElement, "RR"};
const LineKind voltageSourceLine = {
    "v", "Vname N+ N- [[DC] VALUE] [AC [MAG [PHASE]]] [PULSE(...) | SIN(...) | EXP(...) | PWL(...)]",
    "A voltage source, its current counted from N+ through the source to N-.", readAnalogueElement,
    PlaceStage::AnalogueElements, placeElement, "DR"};
const LineKind currentSourceLine = {
    "i", "Iname N+ N- [[DC] VALUE] [AC [MAG [PHASE]]] [PULSE(...) | SIN(...) | EXP(...) | PWL(...)]",
    "A current source, driving its current out of N+ and into N-.", readAnalogueElement,
    PlaceStage::AnalogueElements, placeElement, "DR"};

}  // namespace velmo::testbench
