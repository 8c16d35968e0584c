// .check edges NET [RISING|FALLING|BOTH] COUNT [FROM T1] [TO T2]: counts
// 0 -> 1 and 1 -> 0 changes in the window.
#include "testbench/circuit/placement.h"
#include "testbench/lines/checks/check_kinds.h"
#include "testbench/lines/checks/check_words.h"
#include "testbench/report/time_text.h"

namespace velmo::testbench {

namespace {

// The count has no usable default: readEdges demands it, while the direction and the window may be
// left out.
struct EdgesCheckLine {
    NameWord net;
    CheckEdge edge = CheckEdge::Both;
    int64_t edges = 0;
    Picoseconds from = 0, to = kEndOfTime;
};

// The direction is optional, so the word after the net is peeked at and taken only if it is one of
// the three. In "clk 5" the 5 stays on the line to be read as the count.
bool readEdges(BenchLine& line, BenchFile& bench, CheckLine& check) {
    EdgesCheckLine c;
    if (!readNet(line, c.net, "the net")) return false;
    if (!line.atEnd()) {
        const std::string e = lower(line.peek().text);
        if (e == "rising" || e == "falling" || e == "both") {
            line.take();
            c.edge = e == "rising" ? CheckEdge::Rising : e == "falling" ? CheckEdge::Falling : CheckEdge::Both;
        }
    }
    if (!line.count(c.edges, "the number of edges")) return false;
    if (!readWindow(line, bench, c.from, c.to)) return false;
    looksOver(check, c.from, c.to);
    readsNets(check, {c.net});
    check.detail = std::move(c);
    return true;
}

// Counts changes as the kernel reports them and compares the total only in verdict, so extra edges
// fail the check as surely as missing ones.
class EdgeCheck final : public BenchCheck, public NetWatcher {
public:
    // Takes only the front target and its front net. placeEdges guarantees that there is exactly
    // one of each, by naming one net and refusing a bus.
    EdgeCheck(Kernel& kernel, const CheckLine& check, std::vector<CheckTarget> net, Picoseconds stop)
        : c_(detailOf<EdgesCheckLine>(check)), to_(std::min(c_.to, stop)), net_(std::move(net.front())) {
        line = check.line;
        kernel.watch(net_.nets.front(), this);
    }
    void netChanged(Kernel& kernel, NetId net, Level before) override {
        const Picoseconds now = kernel.now();
        // Both ends of the window are included, so an edge exactly at FROM or TO counts.
        if (now < c_.from || now > to_) return;
        const Level after = kernel.level(net);
        // The kernel passes the level before the change, and the one after is read back from it.
        // Both must be plain low and high: a net going from undefined to high adds nothing.
        const bool rise = before == Level::Low && after == Level::High;
        const bool fall = before == Level::High && after == Level::Low;
        if ((rise && c_.edge != CheckEdge::Falling) || (fall && c_.edge != CheckEdge::Rising)) ++seen_;
    }
    CheckVerdict verdict(Picoseconds reached) const override {
        static const char* const kinds[] = {"rising", "falling", ""};
        CheckVerdict v;
        // Indexed by CheckEdge, so the words must stay in the enum's order; Both has an empty word
        // and adds nothing to the text.
        const std::string kind = kinds[static_cast<int>(c_.edge)];
        v.what = (kind.empty() ? "" : kind + " ") + "edges of " + net_.name + " " + windowText(c_.from, to_);
        v.expected = std::to_string(c_.edges);
        v.actual = std::to_string(seen_);
        if (reached < to_) v.actual += " (the run stopped at " + formatTime(reached) + ")";
        // The right count is not enough if the run stopped inside the window, since further edges
        // could still have come.
        v.passed = seen_ == c_.edges && reached >= to_;
        return v;
    }

private:
    EdgesCheckLine c_;
    Picoseconds to_;
    CheckTarget net_;
    int64_t seen_ = 0;
};

bool placeEdges(const CheckLine& check, Placement& circuit) {
    // The text is the reason given when the name turns out to be a bus.
    return placeNetWatch<EdgeCheck>(check, circuit, {detailOf<EdgesCheckLine>(check).net}, "edges are counted on one net");
}

}  // namespace

const CheckKind edgesCheck = {"edges", ".check edges NET [RISING|FALLING|BOTH] COUNT [FROM T1] [TO T2]",
    "The net changes 0 to 1 (RISING), 1 to 0 (FALLING) or either (BOTH) exactly COUNT times in the window.",
    readEdges, placeEdges};

}  // namespace velmo::testbench
