/*
 * Resolves the names used in bench lines to nets and buses, ignoring case, and makes kernel nets
 * and the analogue half on first demand. Lookups use the lower-case name, while messages show the
 * spelling stored with the net or bus. A refusal overwrites the one shared error and returns false
 * for the caller to pass on, whereas a drive conflict only adds a warning to the circuit.
 */
#include "testbench/circuit/placement.h"

#include "testbench/file/nearest_name.h"

namespace velmo::testbench {

// Naming "Out" and later "OUT" gives the same id, and the kernel keeps the name "Out".
NetId Placement::net(const std::string& name) {
    const std::string key = lower(name);
    const auto found = nets_.find(key);
    if (found != nets_.end()) return found->second;
    const NetId id = circuit_.kernel.addNet(name);
    nets_[key] = id;
    // The hash map has no useful order, so the order of first naming is kept separately.
    netOrder_.push_back(id);
    return id;
}

NetId Placement::knownNet(const std::string& name) const {
    const auto found = nets_.find(lower(name));
    return found == nets_.end() ? -1 : found->second;
}

void Placement::addBus(const std::string& name, std::vector<NetId> nets) {
    buses_[lower(name)] = {name, std::move(nets)};
}

// The pointer stays valid while other buses are added, as a std::map does not move its entries.
const Placement::Bus* Placement::bus(const std::string& name) const {
    const auto found = buses_.find(lower(name));
    return found == buses_.end() ? nullptr : &found->second;
}

bool Placement::target(int line, const std::string& name, WordSpan word, CheckTarget& t) {
    // Buses are looked up first, so a bus hides a net of the same name. Unlike net(), this makes
    // nothing, so a misspelt name is refused instead of becoming a new net.
    if (const Bus* b = bus(name)) {
        t = {b->name, b->nets};
        return true;
    }
    const auto found = nets_.find(lower(name));
    if (found != nets_.end()) {
        t = {circuit_.kernel.netName(found->second), {found->second}};
        return true;
    }
    return fail(line, word, "no net or bus named " + name + " in the bench" + didYouMean(name, targetNames()),
                bench_code::kUnknownName);
}

// Every net and bus name, for a name that is none of them.
std::vector<std::string> Placement::targetNames() const {
    std::vector<std::string> names;
    for (NetId n : netOrder_) names.push_back(circuit_.kernel.netName(n));
    for (const auto& entry : buses_) names.push_back(entry.second.name);
    return names;
}

AnalogueBench& Placement::analogue() {
    if (!circuit_.analogue) circuit_.analogue = std::make_unique<AnalogueBench>(circuit_.kernel);
    return *circuit_.analogue;
}

void Placement::benchLineDrives(NetId n, int line, const std::string& owner, Strength strength, Level level) {
    // The lookup inserts a blank entry for a new pair, and an empty owner marks it as unused, so
    // each caller must pass a non-empty owner. Strength is part of the key: a strong and a weak
    // driver are never compared.
    BenchDriver& first = benchDrivers_[std::make_pair(n, static_cast<int>(strength))];
    if (first.owner.empty()) {
        first = {owner, level, false};
        return;
    }
    // If A and B both pull up, nothing is said; C pulling down then warns, naming A and C, and a
    // fourth driver stays silent. Undefined never agrees, not even with another Undefined.
    if (first.warned || (level != Level::Undefined && level == first.level)) return;
    first.warned = true;
    Diagnostic w;
    w.id = DiagnosticId::CompileWarning;
    bench_.placeAt(w, line);
    w.code = bench_code::kDriversFight;
    w.text =
        circuit_.kernel.netName(n) + " is driven by " + first.owner + " and " + owner + "; where they disagree it is x";
    circuit_.warnings.push_back(std::move(w));
}

bool Placement::fail(int line, const std::string& message, const char* code) {
    error_ = Diagnostic{};
    bench_.placeAt(error_, line);
    error_.text = message;
    error_.code = code;
    return false;
}

bool Placement::fail(int line, WordSpan word, const std::string& message, const char* code) {
    // Runs first because it resets the whole error, which would wipe the columns set below. A
    // column of 0 means there is no word to mark.
    fail(line, message, code);
    if (word.column > 0) {
        error_.column = word.column;
        error_.endColumn = word.endColumn;
    }
    return false;
}

bool Placement::fail(Diagnostic why) {
    error_ = std::move(why);
    return false;
}

}  // namespace velmo::testbench
