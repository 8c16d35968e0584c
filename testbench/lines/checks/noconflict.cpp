// .check noconflict NET|BUS...: fails when the drivers of any of the nets
// fought during the run.
#include "testbench/circuit/drive_fights.h"
#include "testbench/circuit/placement.h"
#include "testbench/lines/checks/check_kinds.h"
#include "testbench/lines/checks/check_words.h"
#include "testbench/report/time_text.h"

namespace velmo::testbench {

namespace {

struct NoConflictCheckLine {
    std::vector<NameWord> nets;
};

// Takes every word left on the line as a net or bus, so this check has no room for a window or
// options.
bool readNoConflict(BenchLine& line, BenchFile&, CheckLine& check) {
    NoConflictCheckLine c;
    while (!line.atEnd()) {
        NameWord net;
        if (!readNet(line, net, "a net or bus")) return false;
        c.nets.push_back(std::move(net));
    }
    // An empty list would leave verdict nothing to look at, and the check would pass without
    // testing anything.
    if (c.nets.empty()) return line.fail("name the nets whose drivers must not fight");
    // Of the whole run: nothing it looks at can lie past the stop time.
    check.shown = true;
    check.shownTo = kEndOfTime;
    // This has to come before the move below, which takes the nets out of c.
    readsNets(check, c.nets);
    check.detail = std::move(c);
    return true;
}

// It watches no net itself: the fights are recorded elsewhere during the run, and verdict looks
// them up afterwards through the two references, which must still be valid then.
class NoConflictCheck final : public BenchCheck {
public:
    NoConflictCheck(const Kernel& kernel, const DriveFights& fights, const CheckLine& check,
                    std::vector<CheckTarget> targets)
        : kernel_(kernel), fights_(fights), targets_(std::move(targets)) {
        line = check.line;
    }
    // Goes through the targets in the order written and reports the first net that has a fight,
    // even if another net fought earlier. Only when no net has one does the check pass.
    CheckVerdict verdict(Picoseconds) const override {
        CheckVerdict v;
        std::vector<std::string> names;
        for (const CheckTarget& t : targets_) names.push_back(t.name);
        v.what = "no drivers fight on ";
        for (size_t i = 0; i < names.size(); ++i) v.what += (i == 0 ? "" : ", ") + names[i];
        for (const CheckTarget& t : targets_)
            for (NetId net : t.nets) {
                const DriveFight* f = fights_.fightOn(net);
                if (f == nullptr) continue;
                // The fight record gives the first time and the drivers, the kernel the number of
                // fights. The count is shown only above one: 3 adds ", 3 times in all".
                const uint32_t times = kernel_.fights(net);
                v.expected = "none";
                v.actual = kernel_.netName(net) + " at " + formatTime(f->first) + " (" + f->drivers + ")" +
                           (times > 1 ? ", " + std::to_string(times) + " times in all" : std::string());
                return v;
            }
        v.passed = true;
        return v;
    }

private:
    const Kernel& kernel_;
    const DriveFights& fights_;
    std::vector<CheckTarget> targets_;
};

// The nets can be looked up only now that the circuit exists; if that fails, no check is added.
bool placeNoConflict(const CheckLine& check, Placement& circuit) {
    std::vector<CheckTarget> targets;
    if (!targetsOf(circuit, check, detailOf<NoConflictCheckLine>(check).nets, nullptr, targets)) return false;
    circuit.circuit().checks.push_back(
        std::make_unique<NoConflictCheck>(circuit.kernel(), circuit.circuit().fights, check, std::move(targets)));
    return true;
}

}  // namespace

const CheckKind noConflictCheck = {"noconflict", ".check noconflict NET|BUS...",
    "The drivers of each net, every net of a bus, never fight during the run.", readNoConflict, placeNoConflict};

}  // namespace velmo::testbench
