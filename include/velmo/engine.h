// The engine facade: compiles one part's script and runs it against a host.
// Every simulator call into a part becomes one operation here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "velmo/analogue.h"
#include "velmo/coverage.h"
#include "velmo/diagnostic.h"
#include "velmo/host.h"

namespace velmo {

struct PartState;
struct Program;


class Engine {
public:
    Engine(); ~Engine();                    // not copyable
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Compiles the script; on failure `message` holds "line N: ...". Parts
    // whose scripts are the same text share one compiled program.
    bool compile(const std::string& text, std::string& message);
    // The compile's warnings as the simulation log shows them, "line N: ...".
    std::vector<std::string> warnings() const;
    // Everything the compile found, in order: the warnings, then (when it
    // failed) the error and the notes that explain it.
    std::vector<Diagnostic> diagnostics() const;
    const std::vector<std::string>& pinNames() const;
    const std::vector<std::string>& nodeNames() const;
    bool hasNodes() const;

    // Run operations: each returns false with "line N: ..." in `error`.
    bool boot(Host& host, std::string& error);
    bool onInputChange(Host& host, std::string& error);
    bool onCallback(Host& host, int id, std::string& error);
    bool runAt(Host& host, double time, std::string& error, bool live);
    void commit(Host& host);

    // Analogue step control.
    double limitStep(Host& host, double time, double step);
    double nextBreakTime(double time) const;
    double maxStep() const;
    double rampValue(int output, double time) const;

    const std::vector<NodeOutput>& analogOutputs() const;
    const std::vector<int>& analogInputs() const;
    const std::vector<SensePair>& senses() const;

    // Coverage: from here on the runs count how often each statement runs
    // (a loaded program starts without). coverage() says, per line with
    // statements and per handler, how often they ran since; its handlers'
    // heads are left for the caller, who has the text.
    void countCoverage();
    ScriptCoverage coverage() const;

private:
    friend struct EngineInternals;   // the tests' view of the program and its run state

    // Runs `program`, compiled already (compile() loads the program of its
    // text this way), from a fresh state.
    void load(std::shared_ptr<const Program> program);

    std::unique_ptr<PartState> part_;   // the program's run state, and the part's beside it
};

}  // namespace velmo
