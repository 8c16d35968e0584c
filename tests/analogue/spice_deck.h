// An analogue-only bench file, read by the bench's parser and run by its
// solver, and the same file's ASCII raw file from ngspice, so the two can
// be compared vector by vector under ngspice's names: "time" or
// "frequency", "v(node)" and "i(source)", in lower case.
#pragma once

#include <complex>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testbench/analogue/element_card.h"
#include "testbench/analogue/solver.h"
#include "testbench/file/bench_parser.h"

namespace velmo::testing {

using Vectors = std::map<std::string, std::vector<std::complex<double>>>;

struct Deck {
    analogue::Circuit circuit;
    enum class Analysis { None, Op, Tran, Ac } analysis = Analysis::None;
    analogue::TransientSpec tran;
    std::vector<double> frequencies;
    std::vector<analogue::InitialCondition> initial;
};

inline std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Read as the bench reads it: the deck is a bench file (its first line a
// '*' comment, which ngspice takes as the title).
inline bool readDeck(const std::string& path, Deck& deck, std::string& error) {
    testbench::BenchFile bench;
    Diagnostic unread;
    if (!testbench::readBench(path, bench, unread)) {
        error = compilerLine(unread);
        return false;
    }
    for (const testbench::ModelLine& line : bench.all<testbench::ModelLine>()) {
        analogue::ModelCard card;
        if (!analogue::readModelCard(line.card, card, error) || !deck.circuit.addModel(std::move(card), error))
            return false;
    }
    for (const testbench::AnalogueLine& line : bench.all<testbench::AnalogueLine>())
        if (!analogue::addElementCard(line.card, deck.circuit, error)) return false;
    if (!deck.circuit.bind(error)) return false;
    for (const testbench::InitialConditionLine& ic : bench.all<testbench::InitialConditionLine>())
        deck.initial.push_back({deck.circuit.findNode(ic.node), ic.volts});
    if (bench.tranLine != 0) {
        deck.analysis = Deck::Analysis::Tran;
        deck.tran = {bench.step * 1e-12, bench.stop * 1e-12, bench.maxStep * 1e-12, bench.useInitialConditions};
    } else if (bench.ac.line != 0) {
        deck.analysis = Deck::Analysis::Ac;
        return analogue::sweepFrequencies(static_cast<analogue::SweepSpacing>(bench.ac.spacing), bench.ac.points,
                                          bench.ac.start, bench.ac.stop, deck.frequencies, error);
    } else if (bench.opLine != 0) {
        deck.analysis = Deck::Analysis::Op;
    }
    return true;
}

// Every node voltage and every voltage source and inductor current.
inline void appendPoint(const analogue::Circuit& circuit, const std::vector<std::complex<double>>& x,
                        Vectors& out) {
    for (int n = 1; n <= circuit.nodeCount(); ++n)
        out["v(" + analogue::foldName(circuit.nodeName(n)) + ")"].push_back(x[n]);
    for (const auto& e : circuit.elements())
        if (e->branch != 0) out["i(" + analogue::foldName(e->name) + ")"].push_back(x[e->branch]);
}

// `landOn`: times the transient must have timepoints at (in rising order),
// as it lands on digital events, so that it can be compared with another
// solver's timepoints without interpolating.
inline bool runDeck(Deck& deck, Vectors& out, std::string& error, const std::vector<double>& landOn = {},
                    analogue::SolverStats* stats = nullptr) {
    analogue::Solver solver(deck.circuit);
    solver.setInitialConditions(deck.initial);
    auto point = [&](const std::vector<double>& x) {
        appendPoint(deck.circuit, std::vector<std::complex<double>>(x.begin(), x.end()), out);
    };
    bool ok = true;
    switch (deck.analysis) {
    case Deck::Analysis::None: error = "the deck has no analysis"; return false;
    case Deck::Analysis::Op:
        ok = solver.operatingPoint(error);
        if (ok) point(solver.solution());
        break;
    case Deck::Analysis::Tran:
        ok = solver.startTransient(deck.tran, error);
        if (ok) {
            out["time"].push_back(0.0);
            point(solver.solution());
        }
        for (size_t next = 0; ok && !solver.finished();) {
            while (next < landOn.size() && landOn[next] <= solver.time()) ++next;
            ok = solver.advance(next < landOn.size() ? landOn[next] : deck.tran.stop, error);
            if (ok) {
                out["time"].push_back(solver.time());
                point(solver.solution());
            }
        }
        break;
    case Deck::Analysis::Ac:
        ok = solver.acSweep(deck.frequencies, [&](double f, const std::vector<std::complex<double>>& x) {
            out["frequency"].push_back(f);
            appendPoint(deck.circuit, x, out);
        }, error);
        break;
    }
    if (stats) *stats = solver.stats();
    return ok;
}

// ngspice's ASCII raw file (SPICE_ASCIIRAWFILE=1 ngspice -b -r FILE).
inline bool readRaw(const std::string& path, Vectors& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "ngspice wrote no raw file " + path;
        return false;
    }
    std::vector<std::string> names;
    std::string line;
    size_t count = 0;
    while (std::getline(in, line)) {
        if (line.rfind("No. Variables:", 0) == 0) count = std::stoul(line.substr(14));
        if (line == "Variables:") {
            for (size_t k = 0; k < count && std::getline(in, line); ++k) names.push_back(words(line).at(1));
        }
        if (line == "Values:") break;
    }
    if (names.empty()) {
        error = "no variables in " + path;
        return false;
    }
    std::vector<std::string> items;
    for (std::string w; in >> w;) items.push_back(w);
    // Each point: its index, then one value per variable.
    for (size_t at = 0; at + names.size() < items.size() + 1; at += names.size() + 1) {
        for (size_t k = 0; k < names.size(); ++k) {
            const std::string& text = items[at + 1 + k];
            const size_t comma = text.find(',');
            const double re = std::stod(text.substr(0, comma));
            const double im = comma == std::string::npos ? 0.0 : std::stod(text.substr(comma + 1));
            out[names[k]].push_back({re, im});
        }
    }
    return true;
}

}  // namespace velmo::testing
