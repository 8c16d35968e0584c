// STUB: replaced by the run cycle work.
#include "program/runtime.h"
#include "velmo/engine.h"

namespace velmo {

Engine::Engine() : runtime_(std::make_unique<Runtime>()) {}
Engine::~Engine() = default;

const std::vector<std::string>& Engine::warnings() const { return runtime_->warnings; }
const std::vector<std::string>& Engine::pinNames() const { return runtime_->pinNames; }
const std::vector<std::string>& Engine::nodeNames() const { return runtime_->nodeNames; }
bool Engine::hasNodes() const { return runtime_->hasNodes; }
const std::vector<NodeOutput>& Engine::analogOutputs() const { return runtime_->outputs; }
const std::vector<int>& Engine::analogInputs() const { return runtime_->liveNodes; }
const std::vector<SensePair>& Engine::senses() const { return runtime_->senses; }

bool Engine::boot(Host&, std::string& error) { error = "line 0: not built yet"; return false; }
bool Engine::onInputChange(Host&, std::string& error) { error = "line 0: not built yet"; return false; }
bool Engine::onCallback(Host&, int, std::string& error) { error = "line 0: not built yet"; return false; }
bool Engine::runAt(Host&, double, std::string& error, bool) { error = "line 0: not built yet"; return false; }
void Engine::commit(Host&) {}
double Engine::limitStep(Host&, double, double step) { return step; }
double Engine::nextBreakTime(double) const { return 0; }
double Engine::maxStep() const { return 0; }
double Engine::rampValue(int output, double time) const { return runtime_->ramps[output].valueAt(time); }

}  // namespace velmo
