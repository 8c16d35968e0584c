// The compiled program and the run state inside an Engine, for the tests,
// benchmarks and fuzz harnesses that inspect them. Hosts see neither: the
// public Engine offers only the operations a simulator calls.
#pragma once

#include "program/runtime.h"
#include "velmo/engine.h"

namespace velmo {

struct EngineInternals {
    static const Program& program(const Engine& engine) { return engine.runtime_->program; }
    static Runtime& runtime(Engine& engine) { return *engine.runtime_; }
    static const Runtime& runtime(const Engine& engine) { return *engine.runtime_; }
};

inline const Program& programOf(const Engine& engine) { return EngineInternals::program(engine); }
inline Runtime& runtimeOf(Engine& engine) { return EngineInternals::runtime(engine); }
inline const Runtime& runtimeOf(const Engine& engine) { return EngineInternals::runtime(engine); }

}  // namespace velmo
