// The bench's analogue side against ngspice on one circuit: a triangle
// through an RC into a comparator with hysteresis, its output into a
// 10 kohm load, for 100 ms at TMAX = 1 us (100,000 timepoints or so):
//   1. the comparator as the example script examples/comparator.velmo, a
//      part loaded from the model library and played through its slots
//      (load at every Newton iteration, timestep, accept), in the bench's
//      solver with the kernel beside it;
//   2. the same circuit with a plain resistor in place of the part: the
//      solver alone;
//   3. ngspice (batch mode, .options acct) with a B-source comparator,
//      timed by its own accounting ("Total analysis time").
// Rounds take turns; the best of each counts. Printed: accepted timepoints
// per second and Newton iterations per timepoint of each, the ratios, and
// where the bench's time goes: the solver's own part (2's cost per Newton
// iteration times 1's iterations), the rest being the part's slots
// (script evaluations: loads, step-control trials, accepts) and the
// kernel beside it.
//
//   build/benchmarks/analogue_solver_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "benchmarks/quiet_parts.h"
#include "testbench/analogue/element_card.h"
#include "testbench/analogue/solver.h"
#include "testbench/circuit/bench_circuit.h"
#include "testbench/circuit/model_library.h"
#include "testbench/file/bench_parser.h"

namespace {

using namespace velmo::testbench;

const char* const kCircuit =
    "V1 src 0 PULSE(0 5 0 0.5m 0.5m 1n 1m)\n"
    "R1 src inp 1k\n"
    "C1 inp 0 100n\n"
    "V2 inn 0 DC 2.5\n"
    "R2 out 0 10k\n";
const char* const kTran = ".tran 1u 100m\n";

struct Figures {
    double seconds = 1e300;
    double timepoints = 0;
    double iterations = 0;
    double factorisations = 0;
};

using Quiet = velmo::benchmarks::QuietParts;

// The bench with the comparator part, through the whole slot path.
Figures runBenchWithPart(const ModelLibrary& library, const std::string& script) {
    BenchFile bench;
    std::string error;
    const std::string text = std::string("* RC and comparator\n") + kCircuit +
                             "XU1 " + script + " INP=inp INN=inn OUT=out\n" + kTran;
    velmo::Diagnostic unread;
    if (!parseBench("bench.cir", text, bench, unread)) {
        std::fprintf(stderr, "%s\n", velmo::compilerLine(unread).c_str());
        std::exit(1);
    }
    Quiet quiet;
    BenchCircuit circuit;
    if (velmo::Diagnostic problem; !buildCircuit(bench, library, quiet, circuit, problem)) {
        std::fprintf(stderr, "%s\n", velmo::compilerLine(problem).c_str());
        std::exit(1);
    }
    for (auto& part : circuit.parts) part->setupDigital();
    std::ostringstream out;
    const auto start = std::chrono::steady_clock::now();
    if (circuit.analogue->runTransient(bench, nullptr, nullptr, out) != RunEnd::Finished) {
        std::fprintf(stderr, "bench run failed: %s\n", out.str().c_str());
        std::exit(1);
    }
    Figures f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const velmo::analogue::SolverStats& s = *circuit.analogue->stats();
    f.timepoints = static_cast<double>(s.accepted);
    f.iterations = static_cast<double>(s.newtonIterations);
    f.factorisations = static_cast<double>(s.factorisations);
    return f;
}

// The circuit with a resistor for the part: the solver alone.
Figures runSolverAlone() {
    velmo::analogue::Circuit circuit;
    std::string error;
    std::istringstream cards(std::string(kCircuit) + "R3 inp out 1MEG\n");
    for (std::string card; std::getline(cards, card);) velmo::analogue::addElementCard(card, circuit, error);
    velmo::analogue::Solver solver(circuit);
    const auto start = std::chrono::steady_clock::now();
    solver.startTransient({1e-6, 100e-3, 0}, error);
    while (!solver.finished())
        if (!solver.advance(100e-3, error)) std::exit(1);
    Figures f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.timepoints = static_cast<double>(solver.stats().accepted);
    f.iterations = static_cast<double>(solver.stats().newtonIterations);
    f.factorisations = static_cast<double>(solver.stats().factorisations);
    return f;
}

double statistic(const std::string& log, const char* name) {
    const size_t at = log.find(name);
    if (at == std::string::npos) return -1;
    return std::atof(log.c_str() + log.find('=', at) + 1);
}

// ngspice with a B-source comparator; its own accounting of the analysis.
Figures runNgspice(const std::string& dir) {
    const std::string deck = dir + "/ngspice_comparator.cir", log = deck + ".log";
    std::ofstream(deck) << "* RC and a B-source comparator\n"
                        << kCircuit << "B1 out 0 V = V(inp) > V(inn) ? 5 : 0\n"
                        << ".options acct\n"
                        << kTran << ".end\n";
    const std::string command = "ngspice -b -r " + deck + ".raw " + deck + " > " + log + " 2>&1";
    Figures f;
    if (std::system(command.c_str()) != 0) return f;
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    f.seconds = statistic(text, "Total analysis time (seconds)");
    f.timepoints = statistic(text, "Accepted timepoints");
    f.iterations = statistic(text, "Transient iterations");
    return f;
}

void keepBest(Figures& best, const Figures& f) {
    if (f.seconds < best.seconds) best = f;
}

void print(const char* what, const Figures& f) {
    std::printf("%-34s %9.0f timepoints  %8.3f s  %10.0f timepoints/s  %.2f iterations/timepoint\n", what,
                f.timepoints, f.seconds, f.timepoints / f.seconds, f.iterations / f.timepoints);
}

}  // namespace

int main() {
    ModelLibrary library;
    std::string error;
    if (!library.open(VELMO_MODEL_LIBRARY, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::string script = std::string(VELMO_EXAMPLES) + "/comparator.velmo";
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = tmp != nullptr ? tmp : "/tmp";
    Figures bench, alone, ngspice;
    for (int round = 0; round < 3; ++round) {
        keepBest(bench, runBenchWithPart(library, script));
        keepBest(alone, runSolverAlone());
        keepBest(ngspice, runNgspice(dir));
    }
    print("bench: comparator part (slots)", bench);
    print("bench: solver alone (resistor)", alone);
    if (ngspice.timepoints > 0) {
        print("ngspice: B-source comparator", ngspice);
        std::printf("ngspice's timepoints per second over the bench's: %.2f (aim: at most 3)\n",
                    (ngspice.timepoints / ngspice.seconds) / (bench.timepoints / bench.seconds));
    } else {
        std::printf("ngspice: not run (is it installed?)\n");
    }
    // The solver's cost per Newton iteration (stamping, factorisation where
    // the matrix changed, solve, step control) as it is alone, times the
    // bench's iterations.
    const double solverShare = alone.seconds / alone.iterations * bench.iterations / bench.seconds;
    std::printf("bench time: solver %.0f %% (%.1f factorisations per timepoint), the part's slots %.0f %%\n",
                100 * std::min(solverShare, 1.0), bench.factorisations / bench.timepoints,
                100 * std::max(1 - solverShare, 0.0));
    return 0;
}
