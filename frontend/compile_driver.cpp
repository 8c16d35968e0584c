// STUB: replaced by the front end work.
#include "frontend/compiler.h"
#include "velmo/engine.h"

namespace velmo {
bool Engine::compile(const std::string&, std::string& message) {
    runtime_ = std::make_unique<Runtime>();
    message = "line 1: not built yet";
    return false;
}
}  // namespace velmo
