/*
 * Turns the kernel's net and drive changes, and the analogue values given to realChanged, into VCD
 * text. The constructor writes the header and the values at time 0 and hands the writer to the
 * kernel as watcher and observer. From then on a change only replaces its signal's pending value,
 * and flush writes the pending values once a change comes at another time. The last instant has no
 * such successor, so finish has to be called at the end of the run.
 */
#include "testbench/report/vcd_writer.h"

#include <map>

namespace velmo::testbench {

namespace {

// VCD identifiers: printable characters '!' to '~', base 94.
std::string identifier(size_t index) {
    std::string id;
    // The body runs at least once, so index 0 has a character too. The lowest digit comes first:
    // 93 is a lone ~, and 94 is the first code of two characters.
    do {
        id.push_back(static_cast<char>('!' + index % 94));
        index /= 94;
    } while (index > 0);
    return id;
}

char driveChar(Drive d) {
    // A floating drive is z whatever level it holds.
    return d.strength == Strength::Floating ? 'z' : vcdChar(d.level);
}

// A name the VCD reader takes as one word, and never as a keyword: a name
// that starts with '$' is one to GTKWave, and "$end" anywhere in a name
// ends the declaration for sigrok. So '$', like a control character, is
// written \xNN; blanks become '_'.
std::string vcdName(const std::string& name) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : name) {
        // Unsigned, so that the bytes of UTF-8 text are not negative and taken for control
        // characters below; they pass unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (c == ' ' || c == '\t') {
            out.push_back('_');
        } else if (c == '$' || u < 0x20 || u == 0x7F) {
            out += "\\x";
            out.push_back(digits[u >> 4]);
            out.push_back(digits[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

Picoseconds VcdWriter::chooseTimescale(const std::vector<Picoseconds>& times) {
    // Tried from coarse to fine: a time of 2500 rules out 1000 but not 100. With no times at all
    // the answer is 1000, which is 1 ns.
    for (Picoseconds scale : {Picoseconds{1000}, Picoseconds{100}, Picoseconds{10}}) {
        bool exact = true;
        for (Picoseconds t : times) exact = exact && t % scale == 0;
        if (exact) return scale;
    }
    return 1;
}

bool VcdWriter::isTimescale(Picoseconds timescale) {
    Picoseconds power = 1;
    while (power < timescale && power < 1000000000000) power *= 10;
    // The power of ten has stopped at the first one not below the timescale, so 10 is met exactly
    // while 50 ends at 100 and is refused.
    return timescale > 0 && power == timescale;
}

std::string VcdWriter::timescaleText(Picoseconds timescale) {
    static const char* const units[] = {"ps", "ns", "us", "ms", "s"};
    int unit = 0;
    // Each factor of 1000 moves one unit up: 100000 becomes 100 ns.
    while (unit < 4 && timescale % 1000 == 0) {
        timescale /= 1000;
        ++unit;
    }
    return std::to_string(timescale) + " " + units[unit];
}

VcdWriter::VcdWriter(std::FILE* file, Picoseconds timescale, std::vector<VcdSignal> signals, Kernel& kernel)
    : file_(file), timescale_(timescale), signals_(std::move(signals)), kernel_(kernel) {
    ofNet_.resize(kernel.netCount());
    ofDriver_.resize(kernel.driverCount());
    written_.resize(signals_.size());
    pending_.resize(signals_.size());
    isDirty_.resize(signals_.size());
    std::fprintf(file_, "$version velmo test bench $end\n$timescale %s $end\n", timescaleText(timescale_).c_str());
    // Scopes in the order they first appear.
    std::vector<std::string> scopes;
    std::map<std::string, std::vector<size_t>> members;
    for (size_t i = 0; i < signals_.size(); ++i) {
        ids_.push_back(identifier(i));
        const VcdSignal& s = signals_[i];
        if (members.count(s.scope) == 0) scopes.push_back(s.scope);
        members[s.scope].push_back(i);
        // A part pin follows its one driver, any other signal its nets. A real signal without nets
        // is entered in neither table and changes only through realChanged.
        if (s.driver >= 0) {
            ofDriver_[s.driver].push_back(i);
        } else {
            for (NetId n : s.nets) {
                // Watched once, at the first signal that uses the net, however many share it.
                if (ofNet_[n].empty()) kernel.watch(n, this);
                ofNet_[n].push_back(i);
            }
        }
    }
    // The signals were gathered by scope first, so each scope is opened once even if its signals
    // are scattered through the list.
    for (const std::string& scope : scopes) {
        std::fprintf(file_, "$scope module %s $end\n", vcdName(scope).c_str());
        for (size_t i : members[scope]) {
            const VcdSignal& s = signals_[i];
            const size_t width = s.nets.size();
            if (s.real)
                std::fprintf(file_, "$var real 64 %s %s $end\n", ids_[i].c_str(), vcdName(s.name).c_str());
            else if (width > 1)
                std::fprintf(file_, "$var wire %zu %s %s [%zu:0] $end\n", width, ids_[i].c_str(),
                             vcdName(s.name).c_str(), width - 1);
            else
                std::fprintf(file_, "$var wire 1 %s %s $end\n", ids_[i].c_str(), vcdName(s.name).c_str());
        }
        std::fputs("$upscope $end\n", file_);
    }
    std::fputs("$enddefinitions $end\n#0\n$dumpvars\n", file_);
    // Nothing counts as written yet, so each signal gets its first value here.
    for (size_t i = 0; i < signals_.size(); ++i) writeValue(i, valueOf(i));
    std::fputs("$end\n", file_);
    // The header already holds #0, so changes within tick 0 need no time line of their own.
    lastTick_ = 0;
    kernel.observeDrives(this);
}

std::string VcdWriter::valueOf(size_t i) const {
    const VcdSignal& s = signals_[i];
    // The kernel is not asked for real values; until the first one arrives the signal reads as 0.
    if (s.real) return pending_[i].empty() ? "r0" : pending_[i];
    if (s.driver >= 0) return std::string(1, driveChar(kernel_.driverValue(s.driver)));
    std::string v;
    for (NetId n : s.nets) v.push_back(vcdChar(kernel_.level(n)));
    return v;
}

void VcdWriter::writeValue(size_t i, const std::string& v) {
    // VCD states changes only, so a value equal to the last one written is dropped.
    if (v == written_[i]) return;
    written_[i] = v;
    if (signals_[i].real)
        std::fprintf(file_, "%s %s\n", v.c_str(), ids_[i].c_str());
    else if (signals_[i].nets.size() > 1)
        std::fprintf(file_, "b%s %s\n", v.c_str(), ids_[i].c_str());
    else
        std::fprintf(file_, "%s%s\n", v.c_str(), ids_[i].c_str());
}

void VcdWriter::flush() {
    if (dirty_.empty()) return;
    const long long tick = pendingTime_ / timescale_;
    bool any = false;
    for (size_t i : dirty_) {
        isDirty_[i] = false;
        // The signal changed and came back within the instant.
        if (pending_[i] == written_[i]) continue;
        if (!any) {
            any = true;
            // Two instants can share a tick: at a timescale of 1000, both 2100 and 2500 belong to
            // tick 2, which is written once.
            if (tick != lastTick_) std::fprintf(file_, "#%lld\n", tick);
            if (pendingTime_ % timescale_ != 0 && !signals_[i].real) ++rounded_;
            lastTick_ = tick;
        }
        writeValue(i, pending_[i]);
    }
    dirty_.clear();
}

// The value is taken when told: by the time a later instant flushes this
// one, the kernel may already hold that later instant's drives.
void VcdWriter::changed(size_t signal, Picoseconds now) {
    // Another time means the pending instant is complete. It must be flushed before pendingTime_
    // moves on, as flush takes its tick from there.
    if (now != pendingTime_) {
        flush();
        pendingTime_ = now;
    }
    pending_[signal] = valueOf(signal);
    // Listed once per instant, however often the signal changes in it.
    if (!isDirty_[signal]) {
        isDirty_[signal] = true;
        dirty_.push_back(signal);
    }
}

void VcdWriter::realChanged(size_t signal, double value, Picoseconds now) {
    if (now != pendingTime_) {
        flush();
        pendingTime_ = now;
    }
    char text[40];
    // The text is what gets compared later, so two values alike in nine significant digits count
    // as no change.
    std::snprintf(text, sizeof text, "r%.9g", value);
    pending_[signal] = text;
    if (!isDirty_[signal]) {
        isDirty_[signal] = true;
        dirty_.push_back(signal);
    }
}

void VcdWriter::netChanged(Kernel& kernel, NetId net, Level) {
    // A change of one net rewrites the whole value of each bus it belongs to.
    for (size_t i : ofNet_[net]) changed(i, kernel.now());
}

void VcdWriter::driveChanged(Kernel& kernel, DriverId driver, Drive) {
    // The table was sized at construction; a driver numbered beyond it belongs to no signal here.
    if (static_cast<size_t>(driver) < ofDriver_.size())
        for (size_t i : ofDriver_[driver]) changed(i, kernel.now());
}

void VcdWriter::finish(Picoseconds end) {
    // Values are read when written, so the last instant's are final now.
    flush();
    const long long tick = end / timescale_;
    // Carries the file on to the end of the run when nothing changed in its last ticks.
    if (tick > lastTick_) std::fprintf(file_, "#%lld\n", tick);
    // Sends out what is buffered, so that a write error shows in failed(). The file is left open
    // for the caller.
    std::fflush(file_);
}

}  // namespace velmo::testbench
