// .check defined NET|BUS... [FROM T1] [TO T2]: every net 0 or 1 once each
// instant in the window settled.
#include "testbench/circuit/placement.h"
#include "testbench/lines/checks/check_kinds.h"
#include "testbench/lines/checks/check_words.h"
#include "testbench/report/time_text.h"

namespace velmo::testbench {

namespace {

// The default bounds cover the whole run; readWindow changes only those the line gives.
struct DefinedCheckLine {
    std::vector<NameWord> nets;
    Picoseconds from = 0, to = kEndOfTime;
};

// Names are taken until FROM or TO, so a net with either of those names cannot be listed here. At
// least one name is required, since an empty list would leave nothing to judge.
bool readDefined(BenchLine& line, BenchFile& bench, CheckLine& check) {
    DefinedCheckLine c;
    while (!line.atEnd() && !line.peek().is("from") && !line.peek().is("to")) {
        NameWord net;
        if (!readNet(line, net, "a net")) return false;
        c.nets.push_back(std::move(net));
    }
    if (c.nets.empty()) return line.fail("name the nets that must stay defined");
    if (!readWindow(line, bench, c.from, c.to)) return false;
    looksOver(check, c.from, c.to);
    readsNets(check, c.nets);
    check.detail = std::move(c);
    return true;
}

// Samples all its nets at the start of the window and again at each instant in it when one of them
// changes, and stops at the first undefined or floating bit. Between changes the values stand, so
// no other samples are needed.
class DefinedCheck final : public BenchCheck, public Element, public NetWatcher {
public:
    DefinedCheck(Kernel& kernel, const CheckLine& check, std::vector<CheckTarget> nets, Picoseconds stop)
        : from_(detailOf<DefinedCheckLine>(check).from),
          to_(std::min(detailOf<DefinedCheckLine>(check).to, stop)), nets_(std::move(nets)) {
        line = check.line;
        for (const CheckTarget& t : nets_)
            for (NetId n : t.nets) kernel.watch(n, this);
        // This first sample catches a net that is undefined from the start and never changes.
        kernel.sampleAt(from_, this, 0);
    }
    void netChanged(Kernel& kernel, NetId, Level) override {
        const Picoseconds now = kernel.now();
        // The start itself is left out because the constructor already asked for that sample.
        // requested_ limits the rest to one per instant: eight nets of a bus changing at 100 ns
        // ask for a single sample, not eight.
        if (now > from_ && now <= to_ && !failed_ && requested_ != now) {
            requested_ = now;
            kernel.sampleAt(now, this, 0);
        }
    }
    void wake(Kernel& kernel, int64_t) override {
        if (failed_) return;
        for (const CheckTarget& t : nets_) {
            const LevelValue v = levelsOf(kernel, t.nets);
            // One bad bit fails the whole bus. Everything the verdict tells is captured now,
            // because the levels and drivers may have changed by the end of the run.
            if ((v.undefinedBits | v.floatingBits) != 0) {
                failed_ = true;
                failTime_ = kernel.now();
                failName_ = t.name;
                failValue_ = valueText(v, t.nets.size());
                failDrivers_ = driversOfUndefined(kernel, t.nets);
                return;
            }
        }
        sampled_ = true;
    }
    CheckVerdict verdict(Picoseconds reached) const override {
        CheckVerdict v;
        std::string names;
        for (const CheckTarget& t : nets_) names += (names.empty() ? "" : ", ") + t.name;
        v.what = names + " defined " + windowText(from_, to_);
        v.expected = "0 or 1 throughout";
        // A failure is reported first, even when the run stopped early. Without one, passing needs
        // a sample taken and the whole window reached: a run stopped at 80 ns proves nothing about
        // a window ending at 100 ns.
        if (failed_) {
            v.actual = failName_ + " = " + failValue_ + " at " + formatTime(failTime_) + failDrivers_;
        } else if (!sampled_ || reached < to_) {
            v.actual = "nothing: the run stopped at " + formatTime(reached);
        } else {
            v.passed = true;
        }
        return v;
    }

private:
    Picoseconds from_, to_;
    std::vector<CheckTarget> nets_;
    bool sampled_ = false, failed_ = false;
    Picoseconds requested_ = -1;   // the instant a sample is already asked for
    Picoseconds failTime_ = 0;
    std::string failName_, failValue_, failDrivers_;
};

bool placeDefined(const CheckLine& check, Placement& circuit) {
    return placeNetWatch<DefinedCheck>(check, circuit, detailOf<DefinedCheckLine>(check).nets, nullptr);
}

}  // namespace

const CheckKind definedCheck = {"defined", ".check defined NET|BUS... [FROM T1] [TO T2]",
    "Each net, every net of a bus, reads 0 or 1, never x or z, through the window (the whole run by default).",
    readDefined, placeDefined};

}  // namespace velmo::testbench
