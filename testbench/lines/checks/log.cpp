// .check log [MATCH] "TEXT" [AT|BEFORE|AFTER TIME]: some part writes the
// line, exact or by pattern, at / before / after the time.
// .check nolog [MATCH] "TEXT": none ever does.
#include <optional>

#include "testbench/circuit/placement.h"
#include "testbench/lines/checks/check_kinds.h"
#include "testbench/lines/checks/check_words.h"
#include "testbench/report/log_pattern.h"
#include "testbench/report/time_text.h"

namespace velmo::testbench {

namespace {

// Shared by log and nolog. Only log reads a time, so for nolog when stays Any and time is not
// used.
struct LogCheckLine {
    std::string text;
    bool pattern = false;
    enum class When { Any, At, Before, After } when = When::Any;
    Picoseconds time = 0;
};
using When = LogCheckLine::When;

// [MATCH] "TEXT"
bool readLogText(BenchLine& line, LogCheckLine& c, const char* missing) {
    if (!line.atEnd() && line.peek().is("match")) {
        line.take();
        c.pattern = true;
    }
    if (line.atEnd()) return line.fail(missing);
    // The whole word is taken as the text, whether or not a pattern was asked for; how it is
    // compared is decided when lines come in.
    c.text = line.take().text;
    return true;
}

// The time is optional, but once any word follows the text it must be AT, BEFORE or AFTER with a
// time, and nothing may come after that.
bool readLog(BenchLine& line, BenchFile& bench, CheckLine& check) {
    LogCheckLine c;
    if (!readLogText(line, c, "give the log line, in quotes")) return false;
    if (!line.atEnd()) {
        const std::string w = lower(line.take().text);
        if (w == "at") c.when = When::At;
        else if (w == "before") c.when = When::Before;
        else if (w == "after") c.when = When::After;
        else return line.fail("after the log line comes AT, BEFORE or AFTER a time");
        if (!line.time(c.time, "the time")) return false;
        noteTime(bench, c.time);
    }
    if (!line.endOfLine()) return false;
    // Only AT names an instant the report can show. BEFORE and AFTER set just the time looked at,
    // and without a time neither is set.
    if (c.when == When::At) looksAtInstant(check, c.time);
    else if (c.when != When::Any) check.looksAt = c.time;
    check.detail = std::move(c);
    return true;
}

// Takes no time: endOfLine refuses anything after the text, because the line must be absent from
// the whole run.
bool readNoLog(BenchLine& line, BenchFile&, CheckLine& check) {
    LogCheckLine c;
    if (!readLogText(line, c, "give the log line that must not come, in quotes")) return false;
    // Of the whole run, which the report marks.
    check.shown = true;
    check.shownTo = kEndOfTime;
    check.detail = std::move(c);
    return line.endOfLine();
}

// Decided as the lines come: the first line that fits passes it.
class LogCheck final : public BenchCheck {
public:
    explicit LogCheck(const CheckLine& check)
        : c_(detailOf<LogCheckLine>(check)), pattern_(c_.pattern ? c_.text : std::string()) {
        line = check.line;
    }
    // Says that this check wants log lines, which reach it through logged.
    bool readsLog() const override { return true; }
    void logged(const LogEntry& e) override {
        if (passed_) return;
        // The text is tested before the time, so that a line with the right text at the wrong time
        // can be told apart from no such line at all.
        const bool text = c_.pattern ? pattern_.matches(e.text) : e.text == c_.text;
        if (!text) return;
        // BEFORE and AFTER are strict: a line at exactly 100 ns satisfies AT 100n but neither
        // BEFORE 100n nor AFTER 100n.
        const bool time = c_.when == When::Any || (c_.when == When::At && e.time == c_.time) ||
                          (c_.when == When::Before && e.time < c_.time) ||
                          (c_.when == When::After && e.time > c_.time);
        if (time) passed_ = true;
        else if (!closest_) closest_ = e.time;
    }
    CheckVerdict verdict(Picoseconds) const override {
        CheckVerdict v;
        // Indexed by When, so the words must follow the order of that enum.
        static const char* const whens[] = {"", " at ", " before ", " after "};
        const std::string when = c_.when == When::Any ? "" : whens[static_cast<int>(c_.when)] + formatTime(c_.time);
        v.what = std::string("log ") + (c_.pattern ? "matching " : "") + "\"" + c_.text + "\"" + when;
        v.passed = passed_;
        // A pass needs no expected or actual text, so both are left unset.
        if (passed_) return v;
        v.expected = "such a line" + when;
        v.actual = closest_ ? "it at " + formatTime(*closest_) : "no such line";
        return v;
    }

private:
    LogCheckLine c_;
    LogPattern pattern_;
    bool passed_ = false;
    std::optional<Picoseconds> closest_;   // a line with the right text at the wrong time
};

// Fails on the first line that fits.
class NoLogCheck final : public BenchCheck {
public:
    explicit NoLogCheck(const CheckLine& check) : c_(detailOf<LogCheckLine>(check)) { line = check.line; }
    bool readsLog() const override { return true; }
    void logged(const LogEntry& entry) override {
        // Only the first offending line is kept, so the verdict points at where the trouble began.
        if (seen_) return;
        const bool match = c_.pattern ? LogPattern(c_.text).matches(entry.text) : entry.text == c_.text;
        if (!match) return;
        seen_ = true;
        badAt_ = entry.time;
        // The part's name is put before the text to show who wrote the line; the comparison above
        // used the text alone.
        bad_ = entry.part + ": " + entry.text;
    }
    CheckVerdict verdict(Picoseconds) const override {
        CheckVerdict v;
        v.what = std::string("no log ") + (c_.pattern ? "match \"" : "\"") + c_.text + "\"";
        v.expected = "no such line";
        v.actual = seen_ ? "\"" + bad_ + "\" at " + formatTime(badAt_) : "none";
        // Passing rests on no line having fitted by the time the verdict is asked for, so a check
        // that received no lines passes.
        v.passed = !seen_;
        return v;
    }

private:
    LogCheckLine c_;
    bool seen_ = false;
    Picoseconds badAt_ = 0;
    std::string bad_;
};

// There are no nets to find, so placing a log check cannot fail and the kernel is not needed.
bool placeLog(const CheckLine& check, Placement& circuit) {
    circuit.circuit().checks.push_back(std::make_unique<LogCheck>(check));
    return true;
}

bool placeNoLog(const CheckLine& check, Placement& circuit) {
    circuit.circuit().checks.push_back(std::make_unique<NoLogCheck>(check));
    return true;
}

}  // namespace

const CheckKind logCheck = {"log", ".check log [MATCH] \"TEXT\" [AT|BEFORE|AFTER TIME]",
    "Some part writes the line TEXT to the log, or one that matches the pattern (* any text, ? any one character), "
    "at, before or after TIME.",
    readLog, placeLog};
const CheckKind noLogCheck = {"nolog", ".check nolog [MATCH] \"TEXT\"",
    "No part or bus master ever writes the line TEXT, or one that matches the pattern.", readNoLog, placeNoLog};

}  // namespace velmo::testbench
