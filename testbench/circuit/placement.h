// The circuit while a bench is built, as each kind of line sees it when it
// places its lines: nets and buses by name, the analogue half, the one way
// to refuse a line, and room for what a kind keeps while it places its
// lines (a cache of scripts, an index of its settings).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "testbench/circuit/bench_circuit.h"
#include "testbench/bench_codes.h"
#include "testbench/report/checks.h"
#include "testbench/file/line_kinds.h"
#include "velmo/diagnostic.h"

namespace velmo::testbench {

class Placement {
public:
    Placement(const BenchFile& bench, const ModelLibrary& library, PartObserver& observer, BenchCircuit& circuit,
              Diagnostic& error)
        : bench_(bench), library_(library), observer_(observer), circuit_(circuit), error_(error) {}

    const BenchFile& bench() const { return bench_; }
    const ModelLibrary& library() const { return library_; }
    PartObserver& observer() { return observer_; }
    BenchCircuit& circuit() { return circuit_; }
    Kernel& kernel() { return circuit_.kernel; }

    // The net of that name (in any case), made when first named.
    NetId net(const std::string& name);
    // The net of that name when a line before has named it; -1 when none has.
    NetId knownNet(const std::string& name) const;
    // Nets in the order first named.
    const std::vector<NetId>& netsInOrder() const { return netOrder_; }
    // A bus by its declared name; null for none.
    struct Bus {
        std::string name;
        std::vector<NetId> nets;   // most significant first
    };
    void addBus(const std::string& name, std::vector<NetId> nets);
    const Bus* bus(const std::string& name) const;
    // A net or bus the bench already has, for a check of the line; false
    // (having failed at the line, marking `word`) for a name that is neither.
    bool target(int line, const std::string& name, WordSpan word, CheckTarget& t);

    // The analogue half, made when first asked for.
    AnalogueBench& analogue();

    // Two bench lines driving one net at one strength fight wherever they
    // disagree: said once per net, before the run, naming both. `level`
    // is the pull's, or Undefined for a line whose level changes; two
    // pulls the same way agree.
    void benchLineDrives(NetId n, int line, const std::string& owner, Strength strength, Level level);

    // Refuses the bench at `line`; always false. With `word`: the message
    // is about that word of the line, which an editor marks.
    bool fail(int line, const std::string& message, const char* code = bench_code::kBadLine);
    bool fail(int line, WordSpan word, const std::string& message, const char* code = bench_code::kBadLine);
    // Refuses the bench with a message made elsewhere; always false.
    bool fail(Diagnostic why);
    Diagnostic& error() { return error_; }

    // What one kind keeps while it places its lines, made on first use.
    template <class State>
    State& state() {
        std::shared_ptr<void>& kept = states_[std::type_index(typeid(State))];
        if (!kept) kept = std::make_shared<State>();
        return *static_cast<State*>(kept.get());
    }

private:
    std::vector<std::string> targetNames() const;

    const BenchFile& bench_;
    const ModelLibrary& library_;
    PartObserver& observer_;
    BenchCircuit& circuit_;
    Diagnostic& error_;
    std::unordered_map<std::string, NetId> nets_;   // by lower-case name
    std::vector<NetId> netOrder_;
    std::map<std::string, Bus> buses_;               // by lower-case name
    // The first bench line driving each net at each strength.
    struct BenchDriver {
        std::string owner;
        Level level;    // a pull's; Undefined for a line whose level changes
        bool warned;    // a second line was named with it
    };
    std::map<std::pair<NetId, int>, BenchDriver> benchDrivers_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

// The record a kind's reader kept for the line.
template <class Record>
const Record& recordOf(const ParsedLine& line) {
    return *std::any_cast<Record>(&line.record);
}

}  // namespace velmo::testbench
