#include "testbench/analogue/element_card.h"
#include "testbench/lines/analogue_lines.h"
#include "testbench/circuit/placement.h"
#include "testbench/file/line_kinds.h"

// The analogue elements: each card is read by the analogue solver's own
// reader (testbench/analogue/element_kinds.h), so that it means to the
// bench what it means to ngspice. The models and sources a card names are
// found once every element is placed (AnalogueBench::setUp).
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
    readAnalogueElement, PlaceStage::AnalogueElements, placeElement, "RR"};
const LineKind inductorLine = {"l", "Lname N1 N2 VALUE", "An inductor between two analogue nodes.", readAnalogueElement,
    PlaceStage::AnalogueElements, placeElement, "RR"};
const LineKind voltageSourceLine = {"v",
    "Vname N+ N- [[DC] VALUE] [AC [MAG [PHASE]]] [PULSE(...) | SIN(...) | EXP(...) | PWL(...)]",
    "A voltage source, its current counted from N+ through the source to N-.", readAnalogueElement,
    PlaceStage::AnalogueElements, placeElement, "DR"};
const LineKind currentSourceLine = {
    "i", "Iname N+ N- [[DC] VALUE] [AC [MAG [PHASE]]] [PULSE(...) | SIN(...) | EXP(...) | PWL(...)]",
    "A current source, driving its current out of N+ and into N-.", readAnalogueElement,
    PlaceStage::AnalogueElements, placeElement, "DR"};
const LineKind vcvsLine = {"e", "Ename N+ N- NC+ NC- GAIN", "A voltage source of GAIN times the voltage from NC+ to NC-.",
                           readAnalogueElement, PlaceStage::AnalogueElements, placeElement, "DRRR"};
const LineKind vccsLine = {"g", "Gname N+ N- NC+ NC- GM",
                           "A current of GM times the voltage from NC+ to NC-, from N+ through it to N-.",
                           readAnalogueElement, PlaceStage::AnalogueElements, placeElement, "DRRR"};
const LineKind cccsLine = {"f", "Fname N+ N- VNAME GAIN", "A current of GAIN times the current of the voltage source VNAME.",
                           readAnalogueElement, PlaceStage::AnalogueElements, placeElement, "DR"};
const LineKind ccvsLine = {"h", "Hname N+ N- VNAME R",
                           "A voltage source of R times the current of the voltage source VNAME.", readAnalogueElement,
                           PlaceStage::AnalogueElements, placeElement, "DR"};
const LineKind switchLine = {"s", "Sname N+ N- NC+ NC- MODEL [ON|OFF]",
                             "A switch of an SW model: on above VT + VH, off below VT - VH, as it was between.",
                             readAnalogueElement, PlaceStage::AnalogueElements, placeElement, "RRRR"};
const LineKind diodeLine = {"d", "Dname N+ N- MODEL [AREA]", "A junction diode of a D model, its anode N+.",
                            readAnalogueElement, PlaceStage::AnalogueElements, placeElement, "RR"};

}  // namespace velmo::testbench
