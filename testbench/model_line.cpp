// .model: read by the analogue solver's own reader, so that a mistake in
// it stops the parse with its line; the elements that name it find it
// when the circuit is built.
#include "testbench/analogue/model_card.h"
#include "testbench/solver_lines.h"

namespace velmo::testbench {

bool readModel(BenchLine& line, BenchFile& bench) {
    ModelLine model;
    model.line = line.lineNumber();
    model.card = ".model " + line.text();
    analogue::ModelCard card;
    std::string error;
    if (!analogue::readModelCard(model.card, card, error)) return line.fail(error);
    model.name = card.name;
    for (const ModelLine& other : bench.models)
        if (sameName(other.name, model.name))
            return line.fail("model " + model.name + " is already defined on line " + std::to_string(other.line));
    line.takeRest();
    bench.models.push_back(std::move(model));
    return true;
}

}  // namespace velmo::testbench
