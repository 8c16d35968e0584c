// The compiled program, the run state and the part inside an Engine, for the tests,
// benchmarks and fuzz harnesses that inspect them. Hosts see neither: the
// public Engine offers only the operations a simulator calls.
#pragma once

#include <memory>
#include <utility>

#include "interpreter/runtime.h"
#include "scheduler/part_state.h"
#include "velmo/engine.h"

namespace velmo {

struct EngineInternals {
    static const Program& program(const Engine& engine) { return engine.part_->rt.program; }
    static Runtime& runtime(Engine& engine) { return engine.part_->rt; }
    static const Runtime& runtime(const Engine& engine) { return engine.part_->rt; }
    static PartState& part(Engine& engine) { return *engine.part_; }
    static void load(Engine& engine, std::shared_ptr<const Program> program) { engine.load(std::move(program)); }
};

inline const Program& programOf(const Engine& engine) { return EngineInternals::program(engine); }
inline Runtime& runtimeOf(Engine& engine) { return EngineInternals::runtime(engine); }
inline const Runtime& runtimeOf(const Engine& engine) { return EngineInternals::runtime(engine); }
// What the scheduler keeps of the part beside its run state.
inline PartState& partOf(Engine& engine) { return EngineInternals::part(engine); }
// Runs a program made some other way than by compile(), from a fresh state.
inline void loadProgram(Engine& engine, std::shared_ptr<const Program> program) {
    EngineInternals::load(engine, std::move(program));
}

}  // namespace velmo
