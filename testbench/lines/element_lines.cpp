#include "testbench/analogue/element_card.h"
#include "testbench/lines/analogue_lines.h"
#include "testbench/circuit/placement.h"
#include "testbench/file/line_kinds.h"

// The analogue elements: a line kind for each kind of element the
// analogue solver has (testbench/analogue/element_kinds.h), made from its
// row there, so that a new element is its own file and that row. Each
// card is read by the solver's own reader, so that it means to the bench
// what it means to ngspice. The models and sources a card names are
// found once every element is placed (AnalogueBench::setUp).
namespace velmo::testbench {

namespace {

bool placeElement(const ParsedLine& line, Placement& circuit) {
    const AnalogueLine& element = recordOf<AnalogueLine>(line);
    std::string why;
    if (analogue::addElementCard(element.card, circuit.analogue().circuit(), why)) return true;
    return circuit.fail(element.line, why, bench_code::kBadElement);
}

LineKind elementLine(const analogue::ElementKind& kind) {
    return {kind.word, kind.written, kind.text, readAnalogueElement, PlaceStage::AnalogueElements, placeElement, kind.nets};
}

}  // namespace

#define VELMO_ELEMENT_LINE_KIND(kind) const LineKind kind = elementLine(analogue::kind);
VELMO_ELEMENT_KINDS(VELMO_ELEMENT_LINE_KIND)
#undef VELMO_ELEMENT_LINE_KIND

}  // namespace velmo::testbench
