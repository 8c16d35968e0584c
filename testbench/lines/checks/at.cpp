// .check at TIME NET=VALUE...: each net or bus reads its value at TIME,
// once the instant has settled. A SIGNAL after the time makes it an
// analogue check (analogue_at.cpp).
#include "testbench/circuit/placement.h"
#include "testbench/lines/checks/analogue_check.h"
#include "testbench/lines/checks/check_kinds.h"
#include "testbench/lines/checks/check_words.h"
#include "testbench/report/time_text.h"

namespace velmo::testbench {

namespace {

// The record readAt leaves in CheckLine::detail. placeAt and ValueCheck both walk values in order,
// so position i names the same net in each.
struct ValueCheckLine {
    Picoseconds at = 0;
    std::vector<std::pair<NameWord, LevelValue>> values;
};

// Reads the time first because both forms of the check share it, then looks at the next word to
// tell them apart. Only the digital form goes on to fill a ValueCheckLine; an analogue signal
// hands the rest of the line, with the time already read, to readAnalogueAt.
bool readAt(BenchLine& line, BenchFile& bench, CheckLine& check) {
    Picoseconds at = 0;
    if (!line.time(at, "the time of the check")) return false;
    noteTime(bench, at);
    if (line.atEnd()) return line.fail("say what to check, e.g. .check at 100n q=1");
    if (atAnalogueSignal(line)) return readAnalogueAt(line, bench, check, at);
    ValueCheckLine c;
    c.at = at;
    while (!line.atEnd()) {
        std::string key, value;
        if (!line.keyValue(key, value)) return line.fail("a check of values wants NET=VALUE, not '" + line.peek().text + "'");
        // The NET of NET=VALUE is the word's start.
        NameWord net{key, line.taken()};
        // The taken word spans all of NET=VALUE, so its end is cut back to the name, and a later
        // failure marks the net alone. For q=1 at column 20 the end becomes 21. A column of 0 or
        // less is left as it is.
        if (net.word.column > 0) net.word.endColumn = net.word.column + static_cast<int>(key.size());
        LevelValue v;
        if (!line.valueText(value, v, "the value to check")) return false;
        check.signals.push_back("bench." + key);
        check.valueRadix.emplace_back(key, v.radix);
        c.values.emplace_back(std::move(net), v);
    }
    looksAtInstant(check, at);
    check.detail = std::move(c);
    return true;
}

// Samples every target once the instant settled.
class ValueCheck final : public BenchCheck, public Element {
public:
    // Registers itself with the kernel by address, so the object must stay where it is; the
    // circuit holds it through a unique_ptr. expected_ is filled in the order placeAt used for
    // targets_, which lets verdict pair them by index.
    ValueCheck(Kernel& kernel, const CheckLine& check, std::vector<CheckTarget> targets)
        : kernel_(kernel), at_(detailOf<ValueCheckLine>(check).at), targets_(std::move(targets)) {
        line = check.line;
        for (const auto& [name, value] : detailOf<ValueCheckLine>(check).values) expected_.push_back(value);
        kernel.sampleAt(at_, this, 0);
    }
    void wake(Kernel&, int64_t) override {
        // Runs when the sample asked for in the constructor comes due and adds one value for each
        // target.
        for (const CheckTarget& t : targets_) actual_.push_back(levelsOf(kernel_, t.nets));
    }
    CheckVerdict verdict(Picoseconds reached) const override {
        CheckVerdict v;
        std::string names, wanted, seen;
        // Unequal sizes mean wake never ran, so a run that stopped before the instant cannot pass.
        bool ok = actual_.size() == targets_.size();
        for (size_t i = 0; i < targets_.size(); ++i) {
            const size_t width = targets_[i].nets.size();
            if (i > 0) names += ", ", wanted += ", ", seen += ", ";
            names += targets_[i].name;
            wanted += valueText(expected_[i], width, expected_[i].radix);
            if (i < actual_.size()) {
                // The actual value is written in the radix the expected one was given in, so the
                // two read alike side by side.
                seen += valueText(actual_[i], width, expected_[i].radix);
                ok = ok && sameValue(expected_[i], actual_[i], width);
            }
        }
        v.passed = ok;
        v.what = names + " at " + formatTime(at_);
        v.expected = wanted;
        v.actual = actual_.empty() ? "nothing: the run stopped at " + formatTime(reached) : seen;
        return v;
    }

private:
    Kernel& kernel_;
    Picoseconds at_;
    std::vector<CheckTarget> targets_;
    std::vector<LevelValue> expected_;
    std::vector<LevelValue> actual_;
};

bool placeAt(const CheckLine& check, Placement& circuit) {
    std::vector<CheckTarget> targets;
    for (const auto& [net, value] : detailOf<ValueCheckLine>(check).values) {
        CheckTarget t;
        if (!circuit.target(check.line, net.name, net.word, t)) return false;
        // The largest value the target can hold: 4 nets give 15. Shifting a 64-bit one by 64 is
        // undefined in C++, so 64 nets or more take all ones instead.
        const uint64_t limit = t.nets.size() >= 64 ? ~uint64_t{0} : (uint64_t{1} << t.nets.size()) - 1;
        // With 4 nets, 20 has bit 4 set outside the limit of 15 and is refused here, before a
        // check that could not pass is built.
        if ((value.bits & ~limit) != 0)
            return circuit.fail(check.line, net.word,
                                "the value " + std::to_string(value.bits) + " does not fit in " + net.name);
        targets.push_back(std::move(t));
    }
    circuit.circuit().checks.push_back(std::make_unique<ValueCheck>(circuit.kernel(), check, std::move(targets)));
    return true;
}

}  // namespace

const CheckKind atCheck = {"at", ".check at TIME NET=VALUE [NET=VALUE]...",
    "Each net or bus reads VALUE at TIME, once everything at TIME has settled.", readAt, placeAt};

}  // namespace velmo::testbench
