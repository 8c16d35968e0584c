// The fast forms of a program (its instructions) against the
// plain tree walk: a corpus of scripts runs both ways through the same
// events, and the logs, drives, callbacks, statement counts, errors and
// every stored cell must come out the same after every event.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/runtime.h"
#include "tests/interpreter/tree_walk.h"
#include "tests/support/engine_internals.h"
#include "tests/support/test_host.h"
#include "velmo/engine.h"

namespace velmo::testing {
namespace {

// One way of running a script, and what it showed after each event.
struct Part {
    Engine engine;
    TestHost host;
    std::vector<size_t> delivered;   // indices into host.callbacks already delivered
    std::vector<std::string> trace;  // per event: result, error, statement count, cells, ramps

    void note(const char* event, bool ok, const std::string& error) {
        std::ostringstream out;
        const Runtime& rt = runtimeOf(engine);
        out << event << (ok ? " ok" : " failed ") << (ok ? "" : error) << " steps " << rt.stepCount << " pc " << rt.pc;
        for (const Variable& var : rt.program.variables) {
            if (var.builtin || !isStoredClass(var.cls)) continue;
            for (int32_t k = 0; k < var.cellCount(); ++k) {
                const Value& cell = rt.cellOf(var, k);
                out << ' ' << var.name << '=' << std::bit_cast<uint64_t>(cell.number);
                if (cell.isString) out << '"' << cell.text << '"';
                if (cell.prevLevel != -2) out << '/' << cell.prevLevel;
            }
        }
        for (size_t k = 0; k < engine.analogOutputs().size(); ++k)
            out << " ramp" << k << '=' << std::bit_cast<uint64_t>(engine.rampValue(static_cast<int>(k), host.now));
        trace.push_back(out.str());
    }
};

// The same events for both ways: the boot, then input changes that toggle
// the pins in turn and the callbacks the part asked for, earliest first;
// an analogue part gets timepoints instead, some committed, some undone
// by the next one, with step control trials between them.
void drive(Part& part, int events) {
    std::string error;
    const int pins = static_cast<int>(part.engine.pinNames().size());
    for (int pin = 0; pin < pins; ++pin) part.host.setPin(pin, 0);
    part.host.voltages.assign(part.engine.nodeNames().size(), 0.0);
    part.note("boot", part.engine.boot(part.host, error), error);
    for (int k = 0; k < events; ++k) {
        if (part.engine.hasNodes()) {
            part.host.now = k * 1e-6;
            for (size_t node = 0; node < part.host.voltages.size(); ++node)
                part.host.voltages[node] = ((k * 7 + static_cast<int>(node) * 3) % 11) * 0.4 - 1.5;
            part.note("timepoint", part.engine.runAt(part.host, part.host.now, error, k % 5 == 1), error);
            if (k % 4 != 3) part.engine.commit(part.host);
            if (k % 3 == 0) part.engine.limitStep(part.host, part.host.now, 1e-6);
            continue;
        }
        size_t earliest = part.host.callbacks.size();
        for (size_t c = 0; c < part.host.callbacks.size(); ++c) {
            if (std::find(part.delivered.begin(), part.delivered.end(), c) != part.delivered.end()) continue;
            if (earliest == part.host.callbacks.size() || part.host.callbacks[c].time < part.host.callbacks[earliest].time)
                earliest = c;
        }
        if (k % 3 == 2 && earliest < part.host.callbacks.size()) {
            part.delivered.push_back(earliest);
            const TestHost::CallbackRequest request = part.host.callbacks[earliest];
            part.host.now = std::max(part.host.now, request.time);
            part.note("callback", part.engine.onCallback(part.host, request.id, error), error);
            continue;
        }
        part.host.now += 1e-6;
        if (pins > 0) {
            const int pin = k % pins;
            part.host.setPin(pin, part.host.levels[pin] == 1 ? 0 : 1);
        }
        part.note("input", part.engine.onInputChange(part.host, error), error);
        part.host.settlePins();
    }
}

std::string drives(const TestHost& host) {
    std::ostringstream out;
    for (const auto& d : host.drives) out << d.time << ':' << d.pin << '=' << d.code << ' ';
    for (const auto& c : host.callbacks) out << "cb" << c.time << ':' << c.id << ' ';
    for (double b : host.breaks) out << "break" << b << ' ';
    return out.str();
}

// Runs `script` both ways, booted and then through `events` more events;
// false when it does not compile.
bool expectSameBothWays(const std::string& script, const std::string& name, int events = 24) {
    Part fast, plain;
    std::string fastError;
    if (!fast.engine.compile(script, fastError)) return false;
    loadProgram(plain.engine, treeWalkProgram(script));
    drive(fast, events);
    drive(plain, events);
    EXPECT_EQ(fast.trace.size(), plain.trace.size()) << name;
    for (size_t k = 0; k < fast.trace.size() && k < plain.trace.size(); ++k) {
        if (fast.trace[k] == plain.trace[k]) continue;
        ADD_FAILURE() << name << ", event " << k << ":\n  fast:  " << fast.trace[k] << "\n  plain: " << plain.trace[k]
                      << "\n" << script << "\ninstructions:\n" << listing(programOf(fast.engine));
        break;
    }
    EXPECT_EQ(fast.host.logTexts(), plain.host.logTexts()) << name << "\n" << script;
    EXPECT_EQ(drives(fast.host), drives(plain.host)) << name << "\n" << script;
    return true;
}

TEST(FastPaths, ExamplesRunAsTheTreeWalkRunsThem) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VELMO_EXAMPLES)) {
        if (entry.path().extension() != ".velmo") continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        EXPECT_TRUE(expectSameBothWays(text.str(), entry.path().filename().string())) << entry.path();
        ++count;
    }
    EXPECT_GT(count, 0);
}

// Scripts at the edges of the fast forms: every shape of statement the
// loop takes quickly, stopped by the statement guard, failing at run time
// in the middle of a straight line of statements, or running into the end.
// Each runs at boot only: the guard takes 2,000,000 statements to reach.
TEST(FastPaths, GuardsErrorsAndEdgesAsTheTreeWalk) {
    const char* scripts[] = {
        "PIN P\nINT N\nWHILE 1\n  N = N + 1\nWEND\n",
        "PIN P\nINT N, M\nWHILE N >= 0\n  N = N + 1 : M = N % 3\n  SWITCH M\n  CASE 0: M = 5\n  CASE 1: M = 6\n"
        "    BREAK\n  DEFAULT: M = 7\n  ENDSW\nWEND\n",
        "PIN P\nINT I\nFOR I = 1 TO 2 STEP 0.5\nNEXT\n",
        "PIN P\nINT A[4], I\nFLOAT X\nL1: A[I % 4] = A[(I + 1) % 4] + 1 : I = I + 1 : X = X * 0.5 + I\nGOTO L1\n",
        "PIN D[4], Q[4]\nINT N\nWHILE 1\n  Q[0] = D[1] : Q[1] = D[0] : N = N + (D[2] & 1)\nWEND\n",
        "PIN P\nINT A[4], I, N\nFOR I = 0 TO 9\n  N = N + I : A[I] = N\nNEXT\n",
        "PIN P\nINT N\nFLOAT X = 1\nN = 3 : X = X / (N - 3) : N = 4\n",
        "PIN P\nINT N = 7, M\nM = N % (N - 7)\n",
        "PIN P\nINT N = 7, M\nM = (N & 3) + (N | 8) + (N ^ 5) + (N << 2) + (N >> 1) + (-N % 3) + (N % -4)\n"
        "PRINT M; \" \"; 1e19 % 7; \" \"; -9e18 % 7; \" \"; 9.3e18 % 4; \" \"; (2 ^ 40) % 3; \" \"; -2147483648 % -1\n"
        "PRINT 4294967297 % 5; \" \"; 2147483648 % 3; \" \"; -2147483649 % 10; \" \"; 5.9 % 2.9; \" \"; -0.5 % 3\n",
        "PIN P\nINT K\nSWITCH K + 2\nCASE 1: PRINT 1\nCASE 2: PRINT 2\nCASE 2.5: PRINT 3\nCASE -1: PRINT 4\nENDSW\n"
        "SWITCH 2.5\nCASE 2.5: PRINT \"a\"\nENDSW\n",
        "PIN P\nINT K\nSTRING S = \"2\"\nSWITCH S\nCASE 1: PRINT 1\nCASE 2: PRINT 2\nENDSW\nSWITCH K\nCASE \"0\": PRINT 0\n"
        "DEFAULT: PRINT \"d\"\nENDSW\nSWITCH SQRT(-1)\nCASE SQRT(-1): PRINT \"nan\"\nDEFAULT: PRINT -0\nENDSW\n"
        "SWITCH -0\nCASE 0: PRINT \"zero\"\nENDSW\n",
        "PIN P\nINT K, N\nFOR K = 0 TO 40\n  SWITCH K % 9\n  CASE 0: N = N + 1\n  CASE 3: N = N + 2\n    BREAK\n"
        "  CASE 5: N = N * 2\n    BREAK\n  CASE 1: CASE 8: N = N - 1\n    BREAK\n  DEFAULT: N = N + 10\n  ENDSW\nNEXT\nPRINT N\n",
        "PIN P\nINT A[3], I = 5\nA[I] = 1\n",
        "PIN P\nINT A[3], B[3], I = 2\nB[I] = A[I + 1]\n",
        "PIN D[2], Q[2]\nINT I = 2\nQ[I] = D[0]\n",
        "PIN D[2], Q[2]\nQ[1] = D[1] AFTER 1n : Q[0] = 1 : Q[0] = D[1]\n",
        // Bulk work charged while a numeric store evaluates its index, or
        // NEXT its limit, counts as the tree walk counts it.
        "PIN P\nFLOAT F[4]\nINT I\nSTRING S = \"0123456789012345678901234567890123456789012345678901234567890123\"\n"
        "F[LEN(SUBSTR(S, 1, 64)) & 3] = I + 1\nFOR I = 1 TO LEN(SUBSTR(S, 1, 64)) / 32\nNEXT\nIF S = \"x\" THEN PRINT 1\n"
        "S = S + CHR(65 + I)\n",
        // The statement count of a straight line of statements, taken at
        // once, stays exact where the limit falls inside it, where a
        // statement from its Instr sits inside it, and where one fails.
        "PIN P\nINT N, M\nSTRING S\nWHILE 1\n  N = N + 1 : S = \"\" : M = M + N : S = S + CHR(65 + N % 26) : M = M % 7\nWEND\n",
        "PIN P\nINT A[3], N, M\nWHILE 1\n  N = N + 1 : M = M + A[N % 5] : M = M + 1\nWEND\n",
        "PIN P\nINT N, M\nL1: N = N + 1 : M = N % 3\nSWITCH M\nCASE 0: M = 1\nCASE 1: M = 2 : GOTO L1\nENDSW\nN = N + M : GOTO L1\n",
        // The 2,000,000th statement after a loop, on a line of its own or
        // not, with a short PRINT: it runs, and the next one is stopped.
        "PIN PX\nINT N, M\nM = 1 : M = 2\nAGAIN: N = N + 1\nIF N < 666666 THEN GOTO AGAIN\nPRINT \"reached\"\nM = 3\n",
        "PIN PX\nINT N, M\nM = 1\nM = 2\nAGAIN: N = N + 1\nIF N < 666666 THEN GOTO AGAIN\nPRINT \"reached\" : M = 3\n",
        "PIN PX\nINT N, M\nM = 1\nAGAIN: N = N + 1\nIF N < 666666 THEN GOTO AGAIN\nPRINT \"reached\"\nM = 3\n",
        "PIN PX\nINT N, M\nSTRING S\nM = 1 : M = 2\nAGAIN: N = N + 1 : IF N < 666666 THEN GOTO AGAIN\nS = S + \"ab\"\nM = 3\n",
        // SWITCH tables of more CASEs than are compared in turn, on whole
        // and fractional selectors, inside and outside the table.
        "PIN P\nINT K, N\nFLOAT X\nFOR K = -2 TO 9\n  X = K / 2\n  SWITCH K\n  CASE 0: N = N + 1\n  CASE 1: N = N + 2\n"
        "  CASE 2: N = N * 3\n    BREAK\n  CASE 3: CASE 5: N = N - 4\n    BREAK\n  CASE 7: N = N + 5\n  ENDSW\n"
        "  SWITCH X\n  CASE 0: N = N + 10\n  CASE 1: N = N + 20\n  CASE 2: N = N + 30\n  CASE 3: N = N + 40\n"
        "  CASE 4: N = N + 50\n    BREAK\n  DEFAULT: N = N - 1\n  ENDSW\n  PRINT N\nNEXT\n",
        // S = S + CHR(X) whose number cannot be had quickly: a dividend
        // beyond 32 bits, an index outside.
        "PIN P\nSTRING S = \"ab\"\nINT A[2], I\nFLOAT X = 1e12\nS = S + CHR(65 + X % 26) : S = S + CHR(66 + I % 3)\n"
        "PRINT S\nI = 5\nS = S + CHR(A[I])\n",
        // SUBSTR into a string straight from its text: starts and counts
        // below, inside and beyond the text, fractions, NaN and huge values.
        "PIN P\nSTRING S = \"ABCDEFG\", T\nINT I = 3, N = -2\nFLOAT X = 2.5, Z\nZ = SQRT(-1)\n"
        "T = SUBSTR(S, I) : PRINT T\nT = SUBSTR(S, 0, 2) : PRINT T\nT = SUBSTR(S, X, I) : PRINT T\n"
        "T = SUBSTR(S, 9) : PRINT T\nT = SUBSTR(S, I, N) : PRINT T\nT = SUBSTR(S, 2, 1e30) : PRINT T\n"
        "T = SUBSTR(S, Z, Z) : PRINT T\nT = SUBSTR(S, -1e30, 2) : PRINT T\nS = SUBSTR(S, 2, 3) : PRINT S\n"
        "S = SUBSTR(S, I, 1) : PRINT S; LEN(S)\n",
        // && and || in conditions, in stores to an INT and in element
        // stores, a right side that would fail left unevaluated.
        "PIN P\nINT N, M = 2, K = 5, A[4]\nK = N && M : PRINT K\nK = 5 : K = M || N : PRINT K\nK = M && (N > 2) : PRINT K\n"
        "A[M] = (M > 1 && N < 3) + (N || M) : PRINT A[2]\nIF N > 0 && 1 / N > 0 THEN PRINT \"no\"\n"
        "IF N = 0 || 1 / N > 0 THEN PRINT \"yes\"\nA[(N || M) + 1] = -0 && M : PRINT A[3]\n",
        // An element store whose index lies outside reports the index
        // before its value fails or draws a number; a read outside, also
        // with a written index, reports where it reads.
        "PIN P\nINT A[3], B[3], I = 5, J = 9, N\nB[I] = A[J]\n",
        "PIN P\nINT A[3], I = 5, N\nA[I] = 1 / N\n",
        "PIN P\nINT A[3], I = -1\nA[I] = RANDOM * 0 + (I % 2)\n",
        "PIN P\nINT A[3], N\nN = A[7] + 1\n",
        // Calls, integer views and written operands as instructions, and
        // integer views that fail.
        "PIN P\nINT N = 7, M\nFLOAT X\nX = POW(2, 10) + MIN(N, 3) + ATAN(1) + (5 << 1) + (N & 6) + ABS(-N)\n"
        "PRINT X\nM = (N << 2) % (N - 7)\n",
        // Chains of operations that hand each value on to the next in a
        // register, the operand that reads the stored variable made last:
        // into INTs (truncated on the way), into tests, across && and ||,
        // into an element store whose index lies outside at the end, and
        // through a division by zero; S + X * K and S - X * K as one.
        "PIN P\nINT I, N, A[4]\nFLOAT S, X = 0.3\nFOR I = 1 TO 9\n  S = S + I * 0.5 - (I % 7) * 2\n"
        "  N = N + I * 0.7 - (I % 3) * 1.5\n  X = (I % 4) * 2 - (X + I * 0.25)\n  N = N - I * 0.3 : X = X - N * 0.5\n  IF S + I > N * 2 THEN S = S - 1\n"
        "  IF N > X + I THEN N = N + 1\n  A[I % 4] = A[I % 4] + I * 1.5 - (N % 5) / 2\n"
        "  S = S + (I > 3 && N < 100) - (X || 0) * 2\n  X = X + RANDOM * 0 - (I % 2)\nNEXT\n"
        "PRINT S; \" \"; N; \" \"; X; \" \"; A[1]\nA[I] = S + I * 2 - (N % 3) * 2\n",
        "PIN P\nINT I\nFLOAT S\nFOR I = 1 TO 9\n  S = S + I * 0.5 - 1 / (I - 5)\nNEXT\n",
    };
    for (const char* script : scripts) EXPECT_TRUE(expectSameBothWays(script, "edge", 0)) << script;
}

// The numbers a statement takes (times, ids, filters, limits and steps)
// computed by instructions before it, as far as the statement's order of
// evaluation allows: an id checked before its delay fails, a TIMER still
// armed leaves its delay unevaluated, a step of 0 is refused after both
// numbers are had, and random draws come in the order written.
TEST(FastPaths, NumbersAStatementTakesAsTheTreeWalk) {
    const char* scripts[] = {
        "PIN P\nINT N\nFLOAT X = 2\nCALLBACK 5 AFTER X * 1u EVERY X / 2 * 1u\nCALLBACK N + 7 AFTER 1u / N\n",
        "PIN P\nINT N\nCALLBACK N + 100000000 AFTER 1u / N\n",
        "PIN P\nINT N\nCALLBACK AFTER (N + 1) * 1u EVERY 1u / N\n",
        "PIN P\nINT N\nTIMER 3 AFTER 1u\nTIMER N + 3 AFTER 1u / N\nPRINT \"armed\"\nTIMER AFTER 1u / N\n",
        "PIN P\nINT I, N = 1\nFOR I = 1 TO N * 5 STEP N + 1\nNEXT\nPRINT I\nFOR I = 1 TO N * 5 STEP N - 1\nNEXT\n",
        "PIN P\nINT I, N\nFOR I = 1 TO 1 / N STEP 1 / (N - 0)\nNEXT\n",
        "PIN P\nINT I, A[3], N = 1\nFOR I = 1 TO A[N + 1] + 3 STEP A[N + 5]\nNEXT\n",
        "PIN Q[2]\nINT N = 1\nFLOAT X = 2\nQ[0] = 1 AFTER N * 1n, X * 1n\nQ[1] = N AT TIME + X * 1u\n"
        "Q[N] = 0 AFTER 1n, 1n / (N - 1)\n",
        "PIN P\nINT N = 1\nSEED N * 3 + 1\nPRINT RANDOM\nSLEEP RANDOM * 0 + EI_CALLBACK FOR RANDOM * 1u + 1u\n"
        "PRINT \"woke \"; RANDOM\nWAIT N * 0 + EI_INPUT\nPRINT \"input\"\nSEED TIME * 1e9 + N\nPRINT RANDOM\n"
        "SLEEP FOR 1u / (N - 1)\n",
        // Values for pins, BOOLs, buses and strings: after the times, the
        // value fails or draws its number last.
        "PIN Q[2], R\nBOOL B, C[3]\nSTRING S\nINT N = 5\nFLOAT X = 0.5\nR = N % 2 AFTER X * 1u\nQ = N + 1 AFTER 1n, 2n\n"
        "B = X * 2\nC = N * 3\nS = N / 2\nPRINT S; B; C[1]\nQ = RANDOM % 4 AFTER RANDOM * 1n\nR = N AT TIME + 1u\n"
        "Q = 1 / (N - 5) AFTER 1n\n",
        "PIN R\nINT N\nR = 1 AFTER 1n / N\n",
        "PIN P\nINT K = 2, N\nSWITCH K * 2\nCASE K + 1: PRINT \"a\"\nCASE K + 2: PRINT \"b\"\nENDSW\n"
        "SWITCH K / N\nCASE 1: PRINT \"c\"\nCASE N: PRINT \"d\"\nENDSW\n",
        "PIN P\nINT N = 3\nABORT N * 2 + 0.5\n",
        "PIN P\nINT N\nABORT 1 / N\n",
        "PIN P\nINT N = 1, M\nON EVENT EI_INPUT * N\n  M = M + 1 : PRINT \"in \"; M\nENDON\n"
        "ON EVENT M - 100\n  PRINT \"never\"\nENDON\n",
    };
    for (const char* script : scripts) EXPECT_TRUE(expectSameBothWays(script, "numbers", 12)) << script;
}

// PRINT by items, each checked against the string limit and charged
// before the next is evaluated: a failing item prints nothing of its
// statement, a line too long is refused before a later item fails, and
// the work limit falls on the very item that passes it.
TEST(FastPaths, PrintsItemsAsTheTreeWalk) {
    // 16 characters doubled 16 times: the longest string there may be.
    const std::string longest =
        "STRING S = \"0123456789abcdef\"\nFOR I = 1 TO 16 : S = S + S : NEXT\n";
    const std::string scripts[] = {
        "PIN P, D[2]\nBOOL B, C[3]\nINT N = 3\nFLOAT X = 0.5\nSTRING S = \"ab\", W[2]\nW[1] = \"w\" : B = 1 : C[1] = 1\n"
        "PRINT N; \" \"; X, S, N * 2 + X; -N, \"t\"\nPRINT S; N,\nPRINT B, C, C[1]; D; P; W[1]; S + N; SUBSTR(S, 2)\n"
        "PRINT S[1], EVTID; LEN(S); \"\"; W[0]\nPRINT\nPRINT 1e300 * 1e300; -0; SQRT(-1), N && 0; 2 ^ 40 + 0.7\n",
        "PIN P\nINT I\nFOR I = 1 TO 5 : PRINT I * 2; \" \"; I % 3, I / (I - 3) : NEXT\n",
        "PIN P\nINT N\nSTRING S = \"ab\"\nPRINT \"open \";\nPRINT S; \" \"; 1 / N; \"never\"\nPRINT \"after\"\n",
        "PIN P\nINT I, N\n" + longest + "PRINT S; S; 1 / N\n",
        "PIN P\nINT I, N\n" + longest + "PRINT S; 1 / N\n",
        "PIN P\nINT I, N\n" + longest + "PRINT S;\nPRINT \"x\"; 1 / N\n",
        "PIN P\nINT I, N\n" + longest + "PRINT S;\nPRINT N\n",
        "PIN PX\nINT N, M\nM = 1 : M = 2\nAGAIN: N = N + 1\nIF N < 666666 THEN GOTO AGAIN\nPRINT \"reached \"; N; M * 2\nM = 3\n",
    };
    for (const std::string& script : scripts) EXPECT_TRUE(expectSameBothWays(script, "print", 3)) << script;
    // A text of 65536 characters costs 1024 statements of work as it is
    // printed: the loop leaves less than that for the second, or the first.
    for (const char* loops : {"665500", "665800", "666100"}) {
        const std::string script = "PIN P\nINT I, N\nSTRING S = \"0123456789abcdef\"\nFOR I = 1 TO 12 : S = S + S : NEXT\n"
                                   "AGAIN: N = N + 1\nIF N < " + std::string(loops) +
                                   " THEN GOTO AGAIN\nPRINT \"a\"; S; N + 1; S; \"b\"\n";
        EXPECT_TRUE(expectSameBothWays(script, "print work", 0)) << script;
    }
}

// Random scripts over every variable class, operator, function and
// statement the fast forms take, and the ones they do not.
class ScriptGenerator {
public:
    explicit ScriptGenerator(uint32_t corpus) : random_(corpus) {}

    std::string script() {
        std::string s =
            "PIN P, D[4], Q[4]\nINT I, J, K, N, L1, L2, A[0..7]\nFLOAT X, Y, F[4]\nBOOL B\nSTRING S, T\n"
            "ON EVENT EI_CALLBACK\n  N = N + 1\n  PRINT \"tick \"; N; \" \"; X\nENDON\n";
        s += "IF EVTID = EI_BOOT THEN CALLBACK AFTER 1u EVERY 3u\n";
        const int statements = pick(4, 12);
        for (int k = 0; k < statements; ++k) s += statement(0);
        s += "PRINT I; \" \"; J; \" \"; K; \" \"; N; \" \"; X; \" \"; Y; \" \"; S; \" \"; A[3]; \" \"; F[1]\n";
        return s;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    template <size_t n>
    const char* oneOf(const char* const (&options)[n]) {
        return options[pick(0, static_cast<int>(n) - 1)];
    }

    std::string number() {
        static const char* const numbers[] = {"0", "1", "2", "3", "7", "-1", "0.5", "2.5", "-3.75", "1e3",
                                              "255", "$F0", "1000000", "2147483648", "-0", "65"};
        return oneOf(numbers);
    }

    std::string numeric(int depth) {
        if (depth > 3 || pick(0, 9) < 3) {
            static const char* const leaves[] = {"I", "J", "K", "N", "X", "Y", "B", "P", "D[1]", "EVTID", "PI", "TRUE"};
            return pick(0, 2) == 0 ? number() : oneOf(leaves);
        }
        switch (pick(0, 7)) {
        case 0: return "A[" + index(depth + 1, "7") + "]";
        case 1: return "F[" + index(depth + 1, "3") + "]";
        case 2: {
            static const char* const unary[] = {"-", "!", "~", "NOT "};
            return std::string(oneOf(unary)) + "(" + numeric(depth + 1) + ")";
        }
        case 3: {
            static const char* const calls[] = {"ABS", "INT", "SQRT", "ROUND", "FRAC", "SIN"};
            return std::string(oneOf(calls)) + "(" + numeric(depth + 1) + ")";
        }
        case 4: {
            static const char* const calls[] = {"MIN", "MAX", "POW", "BIT"};
            return std::string(oneOf(calls)) + "(" + numeric(depth + 1) + ", " + numeric(depth + 1) + ")";
        }
        case 5: return "LEN(" + text(depth + 1) + ")";
        default: {
            static const char* const ops[] = {"+", "-", "*", "/", "%", "MOD", "<<", ">>", "&", "|", "^", "=", "<>",
                                              "<", "<=", ">", ">=", "AND", "OR", "&&", "||"};
            const std::string op = oneOf(ops);
            // Mostly a divisor that is not 0, so that most runs go on.
            const bool divides = op == "/" || op == "%" || op == "MOD";
            const std::string right = divides && pick(0, 9) != 0 ? oneOf({"3", "-7", "2.5", "2147483647"})
                                      : pick(0, 2) == 0          ? number()
                                                                 : numeric(depth + 1);
            return "(" + numeric(depth + 1) + " " + op + " " + right + ")";
        }
        }
    }

    // An index expression of an array with elements 0 ... high (7 or 3):
    // now and then one that may lie outside.
    std::string index(int depth, const char* high) {
        if (pick(0, 9) == 0) return numeric(depth);
        return numeric(depth) + " & " + high;
    }

    std::string text(int depth) {
        switch (depth > 2 ? 0 : pick(0, 5)) {
        case 0: return pick(0, 1) == 0 ? "S" : "\"AB\"";
        case 1: return "T";
        case 2: return "S + " + numeric(depth + 1);
        case 3: return "SUBSTR(S, " + numeric(depth + 1) + ", 3)";
        case 4: return "CHR(65 + ABS(" + numeric(depth + 1) + ") % 26)";
        default: return "S[" + numeric(depth + 1) + "]";
        }
    }

    std::string condition(int depth) {
        if (pick(0, 3) == 0) return "S < " + text(depth + 1);
        return numeric(depth);
    }

    std::string statement(int nesting) {
        const int kinds = nesting >= 2 ? 6 : 10;
        switch (pick(0, kinds)) {
        case 0: {
            static const char* const targets[] = {"K", "N", "X", "Y", "B"};
            return std::string(oneOf(targets)) + " = " + numeric(0) + "\n";
        }
        case 1: return "A[" + index(1, "7") + "] = " + numeric(0) + "\n";
        case 2: return "F[" + index(1, "3") + "] = " + numeric(0) + "\n";
        case 3: return pick(0, 1) == 0 ? "S = " + text(0) + "\n" : "S = S + " + numeric(1) + "\n";
        case 4: {
            static const char* const copies[] = {"Q[0] = D[1]", "Q[3] = D[0]", "Q[1] = P", "Q = D", "Q[2] = K & 1",
                                                 "Q[0..1] = D[2..3]", "T = S", "A = A", "B = D[2]"};
            return std::string(oneOf(copies)) + "\n";
        }
        case 5: return "PRINT " + numeric(0) + "; \" \"; " + text(1) + "\n";
        case 6: return "IF " + condition(0) + " THEN " + statement(2);
        case 7: {
            std::string s = "IF " + condition(0) + " THEN\n" + body(nesting);
            if (pick(0, 1) == 0) s += "ELSEIF " + condition(0) + " THEN\n" + body(nesting);
            if (pick(0, 1) == 0) s += "ELSE\n" + body(nesting);
            return s + "ENDIF\n";
        }
        case 8: {
            const char* loop = nesting == 0 ? "I" : "J";
            std::string s = std::string("FOR ") + loop + " = " + std::to_string(pick(-2, 2)) + " TO " +
                            std::to_string(pick(0, 6));
            if (pick(0, 2) == 0) s += std::string(" STEP ") + oneOf({"2", "-1", "1.5", "1"});
            return s + "\n" + body(nesting) + "NEXT\n";
        }
        case 9: {
            const char* guard = nesting == 0 ? "L1" : "L2";
            return std::string(guard) + " = 0\nWHILE " + guard + " < " + std::to_string(pick(1, 5)) + " AND (" +
                   condition(1) + ")\n  " + guard + " = " + guard + " + 1\n" + body(nesting) + "WEND\n";
        }
        default: {
            std::string s = "SWITCH " + (pick(0, 3) == 0 ? text(1) : numeric(1)) + "\n";
            const int cases = pick(1, 4);
            for (int c = 0; c < cases; ++c) {
                s += "CASE " + (pick(0, 4) == 0 ? numeric(2) : number()) + ":\n" + body(nesting);
                if (pick(0, 2) != 0) s += "  BREAK\n";
            }
            if (pick(0, 1) == 0) s += "DEFAULT:\n" + body(nesting);
            return s + "ENDSW\n";
        }
        }
    }

    std::string body(int nesting) {
        std::string s;
        const int count = pick(1, 3);
        for (int k = 0; k < count; ++k) s += "  " + statement(nesting + 1);
        return s;
    }

    std::mt19937 random_;
};

TEST(FastPaths, GeneratedScriptsRunAsTheTreeWalkRunsThem) {
    for (uint32_t corpus = 1; corpus <= 300; ++corpus) {
        const std::string script = ScriptGenerator(corpus).script();
        EXPECT_TRUE(expectSameBothWays(script, "generated " + std::to_string(corpus))) << script;
    }
}

}  // namespace
}  // namespace velmo::testing
