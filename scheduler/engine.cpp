// The Engine facade: each simulator call into a part is one operation here.
// Scripts without NODE pins run event by event; scripts with NODE pins run
// every operation inside the analogue bracket (run_cycle.h).
#include "velmo/engine.h"

#include <utility>

#include "interpreter/runtime.h"
#include "scheduler/analogue_bracket.h"
#include "scheduler/boot.h"
#include "scheduler/callbacks.h"
#include "scheduler/part_state.h"
#include "scheduler/input_change.h"
#include "scheduler/program_cache.h"

namespace velmo {

namespace {

// The outcome of an operation, with the run's error for the caller in the
// form the library's log line carries it.
bool finish(Runtime& rt, bool ok, std::string& error) {
    if (!ok) error = rt.runError ? messageText(*rt.runError) : std::string();
    return ok;
}

// An input change or callback in analogue mode: from the committed state,
// and committed at once.
template <typename Work>
bool bracketed(PartState& part, Work work) {
    if (!part.analogStarted) return true;
    restoreCommitted(part);
    if (!work()) return false;
    commitEvaluation(part);
    return true;
}

}  // namespace

// Before a compile an Engine runs an empty program: no statements, no pins.
Engine::Engine() : part_(std::make_unique<PartState>(std::make_shared<const Program>())) {}
Engine::~Engine() = default;

bool Engine::compile(const std::string& text, std::string& message) {
    load(compiledProgram(text));
    const std::vector<Diagnostic>& errors = part_->rt.program.errors;
    message = errors.empty() ? std::string() : messageText(errors.front());
    return errors.empty();
}

void Engine::load(std::shared_ptr<const Program> program) {
    part_ = std::make_unique<PartState>(std::move(program));
}

std::vector<Diagnostic> Engine::diagnostics() const {
    std::vector<Diagnostic> all = part_->rt.program.warnings;
    all.insert(all.end(), part_->rt.program.errors.begin(), part_->rt.program.errors.end());
    return all;
}

std::vector<std::string> Engine::warnings() const {
    std::vector<std::string> texts;
    for (const Diagnostic& warning : part_->rt.program.warnings) texts.push_back(messageText(warning));
    return texts;
}
const std::vector<std::string>& Engine::pinNames() const { return part_->rt.program.pinNames; }
const std::vector<std::string>& Engine::nodeNames() const { return part_->rt.program.nodeNames; }
bool Engine::hasNodes() const { return part_->rt.program.hasNodes; }
const std::vector<NodeOutput>& Engine::analogOutputs() const { return part_->rt.program.outputs; }
const std::vector<int>& Engine::analogInputs() const { return part_->rt.program.liveNodes; }
const std::vector<SensePair>& Engine::senses() const { return part_->rt.program.senses; }

bool Engine::boot(Host& host, std::string& error) {
    Runtime& rt = part_->rt;
    rt.host = &host;
    return finish(rt, bootProgram(*part_), error);
}

bool Engine::onInputChange(Host& host, std::string& error) {
    Runtime& rt = part_->rt;
    rt.host = &host;
    PartState& part = *part_;
    if (!rt.program.hasNodes) return finish(rt, handleInputChange(part), error);
    return finish(rt, bracketed(part, [&] { return handleInputChange(part); }), error);
}

bool Engine::onCallback(Host& host, int id, std::string& error) {
    Runtime& rt = part_->rt;
    rt.host = &host;
    PartState& part = *part_;
    if (!rt.program.hasNodes) return finish(rt, handleCallback(part, id), error);
    return finish(rt, bracketed(part, [&] { return handleCallback(part, id); }), error);
}

bool Engine::runAt(Host& host, double time, std::string& error, bool live) {
    Runtime& rt = part_->rt;
    rt.host = &host;
    PartState& part = *part_;
    part.liveInputs = live;
    bool ok = true;
    if (!part.analogStarted) {
        // The first evaluation boots the script and commits the boot.
        part.analogStarted = true;
        ok = bootProgram(part);
        if (ok) commitEvaluation(part);
    } else {
        restoreCommitted(part);
        ok = evaluateTimepoint(part, time);
    }
    part.liveInputs = false;
    return finish(rt, ok, error);
}

void Engine::commit(Host& host) {
    part_->rt.host = &host;
    if (part_->analogStarted) commitEvaluation(*part_);
}

double Engine::rampValue(int output, double time) const {
    const std::vector<OutputRamp>& ramps = part_->ramps;
    if (output < 0 || output >= static_cast<int>(ramps.size())) return 0;
    return ramps[output].valueAt(time);
}

}  // namespace velmo
