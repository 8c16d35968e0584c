// Runs a script the way a part does: compile, then boot on a TestHost, so a
// test states a script and the log lines, drives or error it must produce.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/runtime.h"
#include "tests/interpreter/tree_walk.h"
#include "tests/support/cells.h"
#include "tests/support/engine_internals.h"
#include "tests/support/test_host.h"
#include "velmo/engine.h"

namespace velmo::testing {

struct ScriptRun {
    Engine engine;
    TestHost host;
    std::string error;   // compile or run error, "line N: ..."
    bool compiled = false;
    bool ok = false;     // compiled and booted without a run error

    Runtime& rt() { return runtimeOf(engine); }
    PartState& part() { return partOf(engine); }
    std::vector<std::string> log() const { return host.logTexts(); }
};

// Compiles `script`; `prepare` may set pins and properties before the boot.
// Every script boots a second time by the plain tree walk, which must log,
// drive, count and fail exactly as the fast forms did.
inline void runScript(ScriptRun& run, const std::string& script,
                      const std::function<void(TestHost&)>& prepare = nullptr) {
    run.compiled = run.engine.compile(script, run.error);
    if (!run.compiled) return;
    if (prepare) prepare(run.host);
    run.ok = run.engine.boot(run.host, run.error);

    ScriptRun plain;
    loadProgram(plain.engine, treeWalkProgram(script));
    if (prepare) prepare(plain.host);
    plain.ok = plain.engine.boot(plain.host, plain.error);
    EXPECT_EQ(run.ok, plain.ok) << script;
    EXPECT_EQ(run.ok ? "" : run.error, plain.ok ? "" : plain.error) << script;
    EXPECT_EQ(run.rt().stepCount, plain.rt().stepCount) << script;
    EXPECT_EQ(run.log(), plain.log()) << script;
    EXPECT_EQ(run.host.drives, plain.host.drives) << script;
}

// Runs the compiled program of `run` once from the top for `event`, as the
// run step does but without the boot's initial values, so a test can set
// run state (boot time, seed, cells) by hand first. runProgram's result.
inline int runFromTop(ScriptRun& run, int32_t event) {
    Runtime& rt = run.rt();
    rt.host = &run.host;
    rt.cells[rt.program.cellOf(rt.program.evtIdVar)] = Value::ofNumber(event);
    rt.pc = 0;
    rt.stepCount = 0;
    rt.runError.reset();
    const int result = runProgram(rt);
    run.error = rt.runError ? messageText(*rt.runError) : "";
    return result;
}

// A digital part with one pin whose boot prints `expression`: the printed
// line, or the run error when it fails.
inline std::string printed(const std::string& declarations, const std::string& expression) {
    ScriptRun run;
    runScript(run, "PIN P\n" + declarations + "\nPRINT " + expression + "\n");
    if (!run.compiled) return "compile: " + run.error;
    if (!run.ok) return run.error;
    const auto lines = run.log();
    return lines.empty() ? "<nothing printed>" : lines.back();
}

struct PrintedCase {
    const char* expression;
    const char* expected;   // printed text, or the error with its line
};

// Checks each expression's printed line after the same `declarations`.
inline void expectPrinted(const std::string& declarations, const std::vector<PrintedCase>& cases) {
    for (const PrintedCase& c : cases) EXPECT_EQ(printed(declarations, c.expression), c.expected) << c.expression;
}

}  // namespace velmo::testing
