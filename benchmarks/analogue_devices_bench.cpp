// The bench's analogue solver against ngspice on one deck per kind of
// device (E, G, F, H, S, D), the same text for both, side by side in one
// run: the bench's transient timed here, ngspice's by its own accounting
// (.options acct, "Total analysis time"). Rounds take turns; the best of
// each counts. Printed per deck: timepoints, Newton iterations per
// timepoint and the time per timepoint of each, and the bench's over
// ngspice's (aim: at most 1.5).
//
//   build/benchmarks/analogue_devices_bench [--rounds R]
//
// Exits 1 when ngspice is missing or either side fails on a deck.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "testbench/analogue/element_card.h"
#include "testbench/analogue/solver.h"
#include "testbench/file/bench_parser.h"

namespace {

struct Deck {
    const char* name;
    const char* text;   // elements, models and .tran
};

// Each a few hundred thousand timepoints or fewer, long enough to time.
const Deck kDecks[] = {
    {"E: VCVS into an RC",
     "V1 in 0 SIN(0 1 1k)\nR0 in 0 1k\nE1 e 0 in 0 3\nR1 e out 1k\nC1 out 0 100n\n.tran 1u 200m\n"},
    {"G: VCCS into an RC",
     "V1 in 0 SIN(0 1 1k)\nR0 in 0 1k\nG1 0 out in 0 1m\nR1 out 0 1k\nC1 out 0 100n\n.tran 1u 200m\n"},
    {"F: CCCS into an RC",
     "V1 in 0 SIN(0 1 1k)\nR0 in a 1k\nV2 a 0 0\nF1 0 out V2 2\nR1 out 0 1k\nC1 out 0 100n\n.tran 1u 200m\n"},
    {"H: CCVS into an RC",
     "V1 in 0 SIN(0 1 1k)\nR0 in a 1k\nV2 a 0 0\nH1 h 0 V2 2k\nR1 h out 1k\nC1 out 0 100n\n.tran 1u 200m\n"},
    {"S: switch with hysteresis",
     "V1 ctl 0 SIN(0 2 1k)\nV2 vdd 0 5\nS1 vdd out ctl 0 SWH\nR1 out 0 10k\nC1 out 0 50n\n"
     ".model SWH SW(RON=1k ROFF=10MEG VT=0.5 VH=0.8)\n.tran 1u 200m\n"},
    {"D: half-wave rectifier",
     "V1 in 0 SIN(0 5 1k)\nD1 in out DR\nR1 out 0 1k\nC1 out 0 10u\n"
     ".model DR D(IS=2.5n N=1.8 RS=0.5 CJO=20p VJ=0.7 M=0.4 TT=50n)\n.tran 1u 200m\n"},
};

struct Figures {
    double seconds = 1e300;
    double timepoints = 0;
    double iterations = 0;
    double perTimepoint() const { return seconds / timepoints; }
};

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

Figures runBench(const Deck& deck) {
    velmo::testbench::BenchFile bench;
    velmo::Diagnostic unread;
    if (!velmo::testbench::parseBench("deck.cir", std::string("* ") + deck.name + "\n" + deck.text, bench, unread))
        fail(velmo::compilerLine(unread));
    std::string error;
    velmo::analogue::Circuit circuit;
    for (const auto& line : bench.all<velmo::testbench::ModelLine>()) {
        velmo::analogue::ModelCard model;
        if (!velmo::analogue::readModelCard(line.card, model, error) || !circuit.addModel(std::move(model), error))
            fail(error);
    }
    for (const auto& line : bench.all<velmo::testbench::AnalogueLine>())
        if (!velmo::analogue::addElementCard(line.card, circuit, error)) fail(error);
    if (!circuit.bind(error)) fail(error);
    velmo::analogue::Solver solver(circuit);
    const double stop = bench.stop * 1e-12;
    const auto start = std::chrono::steady_clock::now();
    if (!solver.startTransient({bench.step * 1e-12, stop, 0}, error)) fail(error);
    while (!solver.finished())
        if (!solver.advance(stop, error)) fail(std::string(deck.name) + ": " + error);
    Figures f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.timepoints = static_cast<double>(solver.stats().accepted);
    f.iterations = static_cast<double>(solver.stats().newtonIterations);
    return f;
}

double statistic(const std::string& log, const char* name) {
    const size_t at = log.find(name);
    if (at == std::string::npos) return -1;
    return std::atof(log.c_str() + log.find('=', at) + 1);
}

Figures runNgspice(const Deck& deck, const std::string& dir) {
    const std::string path = dir + "/ngspice_device_deck.cir", log = path + ".log";
    std::ofstream(path) << "* " << deck.name << "\n" << deck.text << ".options acct\n.end\n";
    const std::string command = "ngspice -b -r " + path + ".raw " + path + " > " + log + " 2>&1";
    if (std::system(command.c_str()) != 0) fail(std::string("ngspice failed on ") + deck.name + ", see " + log);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Figures f;
    f.seconds = statistic(text, "Total analysis time (seconds)");
    f.timepoints = statistic(text, "Accepted timepoints");
    f.iterations = statistic(text, "Transient iterations");
    if (!(f.seconds > 0) || !(f.timepoints > 0)) fail(std::string("no accounting from ngspice on ") + deck.name);
    return f;
}

void keepBest(Figures& best, const Figures& f) {
    if (f.seconds < best.seconds) best = f;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    for (int k = 1; k + 1 < argc; ++k)
        if (std::strcmp(argv[k], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[k + 1]));
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = tmp != nullptr ? tmp : "/tmp";
    std::printf("%-28s %10s %8s %12s   %10s %8s %12s   %s\n", "deck", "bench tp", "it/tp", "us/tp", "ngspice tp",
                "it/tp", "us/tp", "bench / ngspice per timepoint");
    for (const Deck& deck : kDecks) {
        Figures bench, ngspice;
        for (int round = 0; round < rounds; ++round) {
            keepBest(bench, runBench(deck));
            keepBest(ngspice, runNgspice(deck, dir));
        }
        std::printf("%-28s %10.0f %8.2f %12.3f   %10.0f %8.2f %12.3f   %.2f (aim: at most 1.5)\n", deck.name,
                    bench.timepoints, bench.iterations / bench.timepoints, 1e6 * bench.perTimepoint(),
                    ngspice.timepoints, ngspice.iterations / ngspice.timepoints, 1e6 * ngspice.perTimepoint(),
                    bench.perTimepoint() / ngspice.perTimepoint());
    }
    return 0;
}
