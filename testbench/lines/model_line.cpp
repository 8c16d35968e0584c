// .model NAME TYPE(PARAMETER=VALUE ...): a diode (D) or switch (SW) model,
// read by the analogue solver's own reader so that a mistake in it stops
// the parse with its line. The elements that name it find it once the
// analogue elements are placed (AnalogueBench::setUp).
#include "testbench/analogue/model_card.h"
#include "testbench/file/line_kinds.h"

namespace velmo::testbench {

namespace {

bool readModel(BenchLine& line, BenchFile& bench) {
    ModelLine model;
    model.line = line.lineNumber();
    model.card = ".model " + line.text();
    analogue::ModelCard card;
    std::string error;
    if (!analogue::readModelCard(model.card, card, error)) return line.fail(error);
    model.name = card.name;
    for (const ModelLine& other : bench.all<ModelLine>())
        if (sameName(other.name, model.name))
            return line.fail("model " + model.name + " is already defined on " + bench.lineWords(other.line));
    line.takeRest();
    keep(line, bench, std::move(model));
    return true;
}

}  // namespace

const LineKind modelLine = {".model", ".model NAME D(IS= N= RS= CJO= VJ= M= TT= BV= IBV=) / .model NAME SW(RON= ROFF= VT= VH=)",
                            "A diode or switch model, named by D and S lines.", readModel};

}  // namespace velmo::testbench
