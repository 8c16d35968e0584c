#include "testbench/lines/check_line.h"

#include "testbench/file/line_kinds.h"
#include "testbench/lines/analogue_lines.h"
#include "testbench/lines/check_placement.h"
#include "testbench/lines/measure_lines.h"
#include "testbench/lines/timing_checks.h"

namespace velmo::testbench {

bool readWindow(BenchLine& line, BenchFile& bench, CheckLine& c) {
    while (!line.atEnd()) {
        if (line.peek().is("from")) {
            line.take();
            if (!line.time(c.from, "the start of the window")) return false;
            noteTime(bench, c.from);
        } else if (line.peek().is("to")) {
            line.take();
            if (!line.time(c.to, "the end of the window")) return false;
            noteTime(bench, c.to);
        } else {
            return line.fail("unexpected '" + line.peek().text + "'; a window is FROM T1 TO T2");
        }
    }
    if (c.to < c.from) return line.fail("the window ends before it starts");
    return true;
}

namespace {

// .check AT T NAME=VALUE...
// .check DEFINED NET... [FROM T1] [TO T2]
// .check EDGES NET [RISING|FALLING|BOTH] N [FROM T1] [TO T2]
// .check LOG [MATCH] "TEXT" [AT|BEFORE|AFTER T]
// .check AT T SIGNAL ..., .check MIN|MAX|CROSS SIGNAL ... (analogue_lines.h)
bool readCheck(BenchLine& line, BenchFile& bench) {
    std::string kind;
    CheckLine c;
    c.line = line.lineNumber();
    c.text = line.text();
    if (!line.word(kind, "the kind of check (AT, DEFINED, NOCONFLICT, EDGES, LOG, NOLOG, MIN, MAX, CROSS, MEAS, PERIOD, FREQ, DUTY, WIDTH, DELAY, SETUP or HOLD)")) return false;
    kind = lower(kind);
    if (kind == "at") {
        c.kind = CheckLine::Kind::Value;
        if (!line.time(c.at, "the time of the check")) return false;
        noteTime(bench, c.at);
        if (line.atEnd()) return line.fail("say what to check, e.g. .check at 100n q=1");
        if (atAnalogueSignal(line)) {
            if (!readAnalogueCheck(line, kind, c, bench)) return false;
        }
        while (!line.atEnd()) {
            std::string key, value;
            if (!line.keyValue(key, value)) return line.fail("a check of values wants NET=VALUE, not '" + line.peek().text + "'");
            LevelValue v;
            if (!line.valueText(value, v, "the value to check")) return false;
            c.values.emplace_back(key, v);
        }
    } else if (kind == "min" || kind == "max" || kind == "cross") {
        if (!readAnalogueCheck(line, kind, c, bench)) return false;
    } else if (kind == "defined") {
        c.kind = CheckLine::Kind::Defined;
        while (!line.atEnd() && !line.peek().is("from") && !line.peek().is("to")) {
            std::string net;
            if (!line.name(net, "a net")) return false;
            c.nets.push_back(net);
        }
        if (c.nets.empty()) return line.fail("name the nets that must stay defined");
        if (!readWindow(line, bench, c)) return false;
    } else if (kind == "noconflict") {
        c.kind = CheckLine::Kind::NoConflict;
        while (!line.atEnd()) {
            std::string net;
            if (!line.name(net, "a net or bus")) return false;
            c.nets.push_back(net);
        }
        if (c.nets.empty()) return line.fail("name the nets whose drivers must not fight");
    } else if (kind == "edges") {
        c.kind = CheckLine::Kind::Edges;
        std::string net;
        if (!line.name(net, "the net")) return false;
        c.nets.push_back(net);
        if (!line.atEnd()) {
            const std::string e = lower(line.peek().text);
            if (e == "rising" || e == "falling" || e == "both") {
                line.take();
                c.edge = e == "rising" ? CheckLine::Edge::Rising : e == "falling" ? CheckLine::Edge::Falling
                                                                                    : CheckLine::Edge::Both;
            }
        }
        if (!line.count(c.edges, "the number of edges")) return false;
        if (!readWindow(line, bench, c)) return false;
    } else if (kind == "log") {
        c.kind = CheckLine::Kind::Log;
        if (!line.atEnd() && line.peek().is("match")) {
            line.take();
            c.pattern = true;
        }
        if (line.atEnd()) return line.fail("give the log line, in quotes");
        c.logText = line.take().text;
        if (!line.atEnd()) {
            const std::string w = lower(line.take().text);
            if (w == "at") c.when = CheckLine::When::At;
            else if (w == "before") c.when = CheckLine::When::Before;
            else if (w == "after") c.when = CheckLine::When::After;
            else return line.fail("after the log line comes AT, BEFORE or AFTER a time");
            if (!line.time(c.time, "the time")) return false;
            noteTime(bench, c.time);
        }
        if (!line.endOfLine()) return false;
    } else if (kind == "meas") {
        if (!readMeasureCheck(line, c)) return false;
    } else if (isTimingCheck(kind)) {
        if (!readTimingCheck(line, kind, bench, c)) return false;
    } else {
        return line.fail("unknown check '" + kind + "'; a check is AT, DEFINED, NOCONFLICT, EDGES, LOG, NOLOG, MIN, MAX, CROSS, MEAS, PERIOD, FREQ, DUTY, WIDTH, DELAY, SETUP or HOLD");
    }
    return keep(line, bench, std::move(c));
}

}  // namespace

const LineKind checkLine = {".check",
    ".check at TIME NET=VALUE... / .check defined / .check noconflict / .check edges / .check log / .check nolog / "
    ".check period / freq / duty / width / delay / setup / hold / .check min / max / cross / .check meas",
    "A check, judged after the run; a failed one makes the bench fail.", readCheck, PlaceStage::Checks, placeCheck};

}  // namespace velmo::testbench
