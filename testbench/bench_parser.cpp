/*
 * Turns the text of a bench into a BenchFile. parseBench joins continued physical lines into
 * logical ones, settles .param values, puts them into each other line, splits it into words and
 * hands them as a BenchLine to dispatch, which picks a reader by element letter or command name.
 * The readers take words from the front of the BenchLine and append what they read to the shared
 * BenchFile. A reader that meets bad input records a message in the line and returns false, and
 * parseBench stops there with that message, so a BenchFile is complete only when parseBench
 * returned true. Lines are read in file order, which matters for .param values and for messages
 * that point at an earlier line.
 */
#include "testbench/bench_parser.h"

#include <cctype>
#include <cmath>

#include "program/number.h"
#include "testbench/analogue_lines.h"
#include "testbench/bus_parser.h"
#include "testbench/file/parameters.h"
#include "testbench/measure_lines.h"
#include "testbench/probe_lines.h"
#include "testbench/step_lines.h"
#include "testbench/timing_checks.h"
#include "testbench/nearest_name.h"
#include "testbench/vcd_writer.h"
#include "testbench/text_file.h"

namespace velmo::testbench {

namespace {

// Declared ahead because the two tables below take their addresses before the bodies appear.
bool readElementPart(BenchLine& line, BenchFile& bench);
bool readTran(BenchLine& line, BenchFile& bench);
bool readTimescale(BenchLine& line, BenchFile& bench);
bool readTdScale(BenchLine& line, BenchFile& bench);
bool readTitle(BenchLine& line, BenchFile& bench);
bool readBus(BenchLine& line, BenchFile& bench);
bool readLevel(BenchLine& line, BenchFile& bench);
bool readClock(BenchLine& line, BenchFile& bench);
bool readPattern(BenchLine& line, BenchFile& bench);
bool readPulse(BenchLine& line, BenchFile& bench);
bool readPullUp(BenchLine& line, BenchFile& bench);
bool readPullDown(BenchLine& line, BenchFile& bench);
bool readOpenDrain(BenchLine& line, BenchFile& bench);
bool readOpenSource(BenchLine& line, BenchFile& bench);
bool readControl(BenchLine& line, BenchFile& bench);
bool readCheck(BenchLine& line, BenchFile& bench);

using LineReader = bool (*)(BenchLine&, BenchFile&);

// Elements by their first letter.
struct ElementRule {
    // Upper case, since dispatch raises the first letter of the word before it compares.
    char letter;
    // Called with the element's own word still in the line, because that word is also the
    // element's name.
    LineReader read;
};
const ElementRule kElements[] = {
    {'X', readElementPart},
    {'R', readAnalogueElement}, {'C', readAnalogueElement}, {'L', readAnalogueElement},
    {'V', readAnalogueElement}, {'I', readAnalogueElement},
};

// Dot-commands by name (lower case, without the dot).
struct CommandRule {
    const char* name;
    // Called after the command word has been taken, so the reader's first word is the first
    // argument.
    LineReader read;
};
// dispatch searches this table in order and also builds its suggestions for a mistyped command
// from it, so a new command needs only a row here. Two names may share a reader, as meas and
// measure do.
const CommandRule kCommands[] = {
    {"tran", readTran},           {"timescale", readTimescale}, {"tdscale", readTdScale},
    {"title", readTitle},         {"bus", readBus},             {"level", readLevel},
    {"clock", readClock},         {"pattern", readPattern},     {"pulse", readPulse},
    {"pullup", readPullUp},       {"pulldown", readPullDown},   {"opendrain", readOpenDrain},
    {"opensource", readOpenSource}, {"control", readControl},   {"check", readCheck},
    {"op", readOp},               {"ac", readAc},               {"print", readPrint},
    {"dac", readDac},             {"adc", readAdc},
    {"i2cmaster", readI2cMaster},   {"i2c", readI2cTransaction}, {"spimaster", readSpiMaster},
    {"spi", readSpiTransfer},       {"uartport", readUartPort},  {"uart", readUartLine},
    {"meas", readMeasure},          {"measure", readMeasure},   {"step", readStep},
    {"probe", readProbe},           {"save", readProbe},
};

// "q[3:0]" -> stem "q", 3, 0. False when the text is no range.
bool splitRange(const std::string& text, std::string& stem, int& first, int& last) {
    // The colon is looked for only after the bracket, and a bracket in first place is refused
    // because the stem would be empty. Finding a bracket also proves the text is not empty before
    // back() is used.
    const size_t open = text.find('[');
    if (open == std::string::npos || open == 0 || text.back() != ']') return false;
    const size_t colon = text.find(':', open);
    if (colon == std::string::npos) return false;
    auto whole = [](const std::string& s, int& out) {
        // Six digits at most keep std::stoi from overflowing. A range can still be a million names
        // wide, so callers check rangeWidth before they build the names.
        if (s.empty() || s.size() > 6) return false;
        for (char c : s)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        out = std::stoi(s);
        return true;
    };
    // Set even when the numbers then turn out bad, so the outputs mean something only when the
    // result is true.
    stem = text.substr(0, open);
    return whole(text.substr(open + 1, colon - open - 1), first) &&
           whole(text.substr(colon + 1, text.size() - colon - 2), last);
}

// The names of a range, in the order written: q[3:0] -> q[3] q[2] q[1] q[0].
std::vector<std::string> rangeNames(const std::string& stem, int first, int last) {
    std::vector<std::string> names;
    const int step = first <= last ? 1 : -1;
    // The test for the end comes after the push, so q[2:2] gives the single name q[2] and the same
    // loop serves both rising and falling ranges.
    for (int i = first;; i += step) {
        names.push_back(stem + "[" + std::to_string(i) + "]");
        if (i == last) break;
    }
    return names;
}

// Both ends count and direction does not matter: 3:0 and 0:3 are each 4 wide.
int rangeWidth(int first, int last) { return (first > last ? first - last : last - first) + 1; }

// Words can hold blanks or '=' when part of them was quoted or when they are NAME=VALUE, so a name
// has to be checked even after the line was split.
bool validName(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '=' || c == '"') return false;
    return true;
}

// ---- StimulusDrive and other keyword values ------------------------------------

bool driveOption(BenchLine& line, const std::string& value, StimulusDrive& drive) {
    // Compared in lower case, while the message quotes the value as it was written.
    const std::string v = lower(value);
    if (v == "strong") drive = StimulusDrive::Strong;
    else if (v == "weak") drive = StimulusDrive::Weak;
    else if (v == "opendrain") drive = StimulusDrive::OpenDrain;
    else if (v == "opensource") drive = StimulusDrive::OpenSource;
    else return line.fail("DRIVE wants strong, weak, opendrain or opensource, not '" + value + "'");
    return true;
}

// Stricter than BenchLine::valueText: just the texts 0 and 1 pass, so x, z or 0x1 are refused
// here.
bool levelOption(BenchLine& line, const std::string& value, Level& level, const char* what) {
    if (value == "0") level = Level::Low;
    else if (value == "1") level = Level::High;
    else return line.fail(std::string(what) + " wants 0 or 1, not '" + value + "'");
    return true;
}

// Returns true in every case, so that a reader can end with it in its return statement.
bool noteTime(BenchFile& bench, Picoseconds t) {
    bench.timesWritten.push_back(t);
    return true;
}

// ---- elements ------------------------------------------------------------------

// Xname [SCRIPT] PIN=NET ... [PARAMS: NAME=VALUE ...]
bool readElementPart(BenchLine& line, BenchFile& bench) {
    PartLine part;
    part.line = line.lineNumber();
    // The X stays part of the name: XU1 is stored as XU1, and a bare X is refused by the length
    // test that follows.
    part.name = line.take().text;
    if (part.name.size() < 2) return line.fail("a part needs a name after X, e.g. XU1");
    if (bench.parts.size() >= kMaxParts) return line.fail("a bench places at most 10,000 parts");
    // Pins of the parts accepted so far. bench.partPins grows only at the end of this reader, so
    // this part's own pins are added separately in the limit below.
    const size_t pinsBefore = bench.partPins;
    bool inParams = false;
    while (!line.atEnd()) {
        // A copy, so that the messages can still quote the word once it has been taken.
        const BenchWord w = line.peek();
        if (w.is("params:") || w.is("params")) {
            line.take();
            if (inParams) return line.fail("PARAMS: is given twice");
            inParams = true;
            continue;
        }
        std::string key, value;
        // keyValue takes the word only when it succeeds. The branch below must take it otherwise,
        // or the loop would see the same word again without end.
        if (!line.keyValue(key, value)) {
            line.take();
            if (inParams) return line.fail("PARAMS: wants NAME=VALUE, not '" + w.text + "'");
            if (!part.script.empty()) return line.fail("a part has one script; '" + w.text + "' is a second");
            if (!part.pins.empty()) return line.fail("the script file comes before the pins, not after them");
            part.script = w.text;
            continue;
        }
        // After PARAMS: a NAME=VALUE word is a property; before it, the same form connects a pin.
        if (inParams) {
            part.properties.emplace_back(key, value);
            continue;
        }
        std::string pinStem, netStem;
        int first = 0, last = 0, netFirst = 0, netLast = 0;
        // A range of pins is paired with its nets in the order written. D[3:0]=q[7:4] joins D[3]
        // to q[7] and D[0] to q[4], while D[3:0]=q borrows the pin numbers and joins D[3] to q[3].
        if (splitRange(key, pinStem, first, last)) {
            // A script's PIN array has at most 65,536 elements.
            if (rangeWidth(first, last) > 65536) return line.fail("pins " + key + " are more than a script can have");
            std::vector<std::string> nets;
            if (splitRange(value, netStem, netFirst, netLast)) {
                // Compared before the names are made. The pin width is already limited, so equal
                // widths limit the net range as well.
                if (rangeWidth(first, last) != rangeWidth(netFirst, netLast))
                    return line.fail("pins " + key + " and nets " + value + " differ in width");
                nets = rangeNames(netStem, netFirst, netLast);
            } else {
                if (!validName(value)) return line.fail("'" + value + "' is not a net name");
                nets = rangeNames(value, first, last);
            }
            if (pinsBefore + part.pins.size() + nets.size() > kMaxPins)
                return line.fail("a bench connects at most 1,048,576 pins in all");
            const auto pins = rangeNames(pinStem, first, last);
            for (size_t i = 0; i < pins.size(); ++i) part.pins.push_back({pins[i], nets[i]});
            continue;
        }
        if (splitRange(value, netStem, netFirst, netLast))
            return line.fail("pin " + key + " is one pin, but " + value + " is a range of nets");
        if (!validName(value)) return line.fail("'" + value + "' is not a net name");
        part.pins.push_back({key, value});
    }
    // By name, not against every part before it: a bench of many parts
    // reads in time proportional to its size.
    const auto [placed, isNew] = bench.partLines.emplace(lower(part.name), part.line);
    // emplace leaves an existing entry alone, so placed->second is the line of the first part with
    // this name. The key is in lower case, which makes XU1 and xu1 the same part.
    if (!isNew) return line.fail("part " + part.name + " is already placed on line " + std::to_string(placed->second));
    // Files a part line names are found beside the bench, wherever velmo runs.
    auto besideBench = [&](const std::string& path) {
        // A leading slash or backslash, or a drive letter such as C:, makes a path absolute.
        // path[0] needs a path that is not empty, which both uses below check first.
        const bool absolute = path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':');
        return absolute ? path : bench.directory + path;
    };
    if (!part.script.empty()) part.scriptPath = besideBench(part.script);
    // The value is rewritten in place, so the part carries the resolved path and not the one
    // written in the bench.
    for (auto& [key, value] : part.properties)
        if (sameName(key, "HDLFILE") && !value.empty()) value = besideBench(value);
    bench.partPins += part.pins.size();
    bench.parts.push_back(std::move(part));
    return true;
}

// ---- dot-commands ------------------------------------------------------------------

// .tran TSTOP  or  .tran TSTEP TSTOP
bool readTran(BenchLine& line, BenchFile& bench) {
    // Zero means no .tran yet, as physical lines are numbered from 1. parseBench relies on the
    // same mark when it asks whether the bench says what to run.
    if (bench.tranLine != 0)
        return line.fail(".tran is already given on line " + std::to_string(bench.tranLine));
    Picoseconds first = 0, second = 0;
    if (line.atEnd()) return line.fail("missing the stop time");
    // The meaning of the first word depends on whether another follows, so it is kept as text
    // until that is known: alone it is the stop time, otherwise the step.
    const std::string firstText = line.take().text;
    if (line.atEnd()) {
        if (!line.timeText(firstText, first, "the stop time")) return false;
        bench.stop = first;
    } else {
        if (!line.timeText(firstText, first, "the time step (TSTEP)")) return false;
        // Kept as written for the message below, because time() takes the word and leaves only
        // picoseconds.
        const std::string stopText = line.atEnd() ? "" : line.peek().text;
        if (!line.time(second, "the stop time")) return false;
        // A step longer than the run is TSTOP TSTEP swapped, which would run
        // for the step's time only.
        if (first > second)
            return line.fail(".tran's time step " + firstText + " is longer than its stop time " + stopText +
                             ": write .tran TSTEP TSTOP, e.g. .tran " + stopText + " " + firstText);
        // With .tran 1n 10u the step is 1,000 ps and the stop time 10,000,000 ps. The reverse,
        // .tran 10u 1n, has already been refused with the corrected line as a suggestion.
        bench.step = first;
        bench.stop = second;
        // SPICE's TSTART (only 0 here: the bench shows every instant) and TMAX.
        Picoseconds start = 0;
        // The words after TSTOP are optional and known by position. An absent one skips its
        // reading and leaves the start at 0, which the next test accepts.
        if (!line.atEnd() && !line.time(start, "the start time")) return false;
        if (start != 0) return line.fail(".tran's TSTART must be 0: the bench runs and shows the circuit from 0");
        if (!line.atEnd() && !line.time(bench.maxStep, "the largest analogue step (TMAX)")) return false;
        if (!line.atEnd()) return line.fail(".tran takes TSTOP, or TSTEP TSTOP [TSTART [TMAX]]");
    }
    // Times are rounded to whole picoseconds, so this also catches a small positive text: 0.1p
    // rounds to 0.
    if (bench.stop == 0) return line.fail(".tran's stop time must be more than 0");
    // Set only once the whole line has been accepted. The form with a single time leaves
    // bench.step at the value a new BenchFile has.
    bench.tranLine = line.lineNumber();
    return noteTime(bench, bench.stop) && noteTime(bench, bench.step);
}

// .timescale 1ns: a power of ten of picoseconds, up to 1 s.
bool readTimescale(BenchLine& line, BenchFile& bench) {
    Picoseconds t = 0;
    if (!line.time(t, "the VCD timescale")) return false;
    // The writer of the VCD decides which units it can express, so the rule is asked of it and not
    // repeated here.
    if (!VcdWriter::isTimescale(t)) return line.fail(".timescale wants 1, 10 or 100 of ps, ns, us, ms, or 1s");
    // A later .timescale replaces an earlier one, unlike .tran, which may be given once.
    bench.timescale = t;
    return line.endOfLine();
}

bool readTdScale(BenchLine& line, BenchFile& bench) {
    double v = 0;
    if (!line.number(v, "the time-dilation value")) return false;
    // Written as a negated test because a NaN fails every comparison and would slip through v <=
    // 0.
    if (!(v > 0) || !std::isfinite(v)) return line.fail(".tdscale wants a positive number");
    bench.tdScale = v;
    return line.endOfLine();
}

// The words are dropped and nothing is stored. The line has still been through parameter
// substitution and splitWords, so an unclosed quote in a title is an error.
bool readTitle(BenchLine& line, BenchFile&) {
    while (!line.atEnd()) line.take();
    return true;
}

// .bus NAME[MSB:LSB]  or  .bus NAME NET... (most significant first)
bool readBus(BenchLine& line, BenchFile& bench) {
    BusLine bus;
    bus.line = line.lineNumber();
    std::string first;
    if (!line.name(first, "the bus name")) return false;
    std::string stem;
    int msb = 0, lsb = 0;
    if (splitRange(first, stem, msb, lsb)) {
        // Checked before the names are made, so that a range such as d[999999:0] does not first
        // build a million strings.
        if (rangeWidth(msb, lsb) > 64) return line.fail("a bus has at most 64 nets");
        bus.name = stem;
        // The first number written is the most significant net, whichever way the range runs: for
        // d[7:0] nets[0] is d[7], for d[0:7] it is d[0].
        bus.nets = rangeNames(stem, msb, lsb);
        if (!line.endOfLine()) return false;
    } else {
        bus.name = first;
        while (!line.atEnd()) {
            std::string net;
            if (!line.name(net, "a net of the bus")) return false;
            bus.nets.push_back(net);
        }
        if (bus.nets.empty()) return line.fail(".bus wants NAME[MSB:LSB] or NAME and its nets, most significant first");
    }
    // The range form was limited above; this is the limit for the form that lists its nets.
    if (bus.nets.size() > 64) return line.fail("a bus has at most 64 nets");
    for (const BusLine& other : bench.buses)
        if (sameName(other.name, bus.name))
            return line.fail("bus " + bus.name + " is already declared on line " + std::to_string(other.line));
    bench.buses.push_back(std::move(bus));
    return true;
}

// Takes KEY=VALUE options anywhere on a stimulus line; `handle` says
// whether it knows the key. Other words stay, in order, in `rest`.
template <class Handle>
bool stimulusWords(BenchLine& line, StimulusLine& s, std::vector<BenchWord>& rest, Handle handle) {
    while (!line.atEnd()) {
        std::string key, value;
        // A word that is not KEY=VALUE is positional. Keeping these in order lets the callers
        // count them and read them by index after the options are gone.
        if (!line.keyValue(key, value)) {
            rest.push_back(line.take());
            continue;
        }
        const std::string k = lower(key);
        if (k == "drive") {
            if (!driveOption(line, value, s.drive)) return false;
        } else if (!handle(k, value)) {
            // The handler returns false both for a key it does not know and for a value it has
            // already reported. An empty error tells the first case from the second.
            return line.error().empty() ? line.fail("unknown option " + key) : false;
        }
    }
    return true;
}

bool readLevel(BenchLine& line, BenchFile& bench) {
    StimulusLine s;
    s.line = line.lineNumber();
    s.kind = StimulusLine::Kind::Level;
    std::vector<BenchWord> rest;
    // This handler knows no key, so DRIVE is the one option that .level accepts.
    if (!stimulusWords(line, s, rest, [](const std::string&, const std::string&) { return false; })) return false;
    if (rest.size() != 2) return line.fail(".level wants a net (or bus) and its value, e.g. .level en 1");
    s.target = rest[0].text;
    LevelValue v;
    if (!line.valueText(rest[1].text, v, "the level")) return false;
    // A constant level is stored as a pattern with one step, at time 0.
    s.steps.emplace_back(0, v);
    bench.stimuli.push_back(std::move(s));
    return true;
}

// .clock NET PERIOD [DUTY=0.5] [DELAY=0] [COUNT=n] [INIT=0]
bool readClock(BenchLine& line, BenchFile& bench) {
    StimulusLine s;
    s.line = line.lineNumber();
    s.kind = StimulusLine::Kind::Clock;
    double duty = 0.5;
    std::vector<BenchWord> rest;
    const bool ok = stimulusWords(line, s, rest, [&](const std::string& k, const std::string& v) {
        if (k == "duty") {
            std::string text = v;
            // A trailing percent sign is cut off before the number is read and divided out after
            // it, so DUTY=30% and DUTY=0.3 give the same duty.
            const bool percent = !text.empty() && text.back() == '%';
            if (percent) text.pop_back();
            if (!line.numberText(text, duty, "DUTY")) return false;
            if (percent) duty /= 100;
            if (!(duty > 0 && duty < 1)) return line.fail("DUTY wants a fraction between 0 and 1, or a percentage");
            return true;
        }
        if (k == "delay") return line.timeText(v, s.delay, "DELAY");
        if (k == "count") {
            double n = 0;
            if (!line.numberText(v, n, "COUNT")) return false;
            // Up to 1e15 a double still holds each whole number exactly, so the floor test is
            // reliable and the cast to a 64-bit integer loses nothing.
            if (!(n >= 1 && n <= 1e15) || n != std::floor(n)) return line.fail("COUNT wants a whole number of periods, 1 or more");
            s.count = static_cast<int64_t>(n);
            return true;
        }
        if (k == "init") return levelOption(line, v, s.initial, "INIT");
        return false;
    });
    if (!ok) return false;
    if (rest.size() != 2) return line.fail(".clock wants a net and a period, e.g. .clock clk 100n");
    s.target = rest[0].text;
    if (!line.timeText(rest[1].text, s.period, "the clock period")) return false;
    // One picosecond high and one low is the shortest cycle that whole picoseconds can express.
    if (s.period < 2) return line.fail("the clock period must be at least 2ps");
    // Rounded to the nearest picosecond, with halves going up: a period of 3 ps at DUTY 0.5 gives
    // 2 ps high and 1 ps low.
    s.highTime = std::llround(static_cast<double>(s.period) * duty);
    // A valid DUTY can still round away at a short period. At 10 ps, DUTY=0.01 asks for 0.1 ps,
    // which rounds to 0 and is refused.
    if (s.highTime < 1 || s.highTime >= s.period)
        return line.fail("DUTY leaves no time high or no time low at this period");
    noteTime(bench, s.period);
    noteTime(bench, s.highTime);
    noteTime(bench, s.delay);
    bench.stimuli.push_back(std::move(s));
    return true;
}

// .pattern NET|BUS T V [T V]...
bool readPattern(BenchLine& line, BenchFile& bench) {
    StimulusLine s;
    s.line = line.lineNumber();
    s.kind = StimulusLine::Kind::Pattern;
    std::vector<BenchWord> rest;
    if (!stimulusWords(line, s, rest, [](const std::string&, const std::string&) { return false; })) return false;
    // One target plus pairs makes an odd count, at least 3. The example in the message has five
    // words: the net and two pairs.
    if (rest.size() < 3 || rest.size() % 2 == 0)
        return line.fail(".pattern wants a net or bus, then pairs of time and value, e.g. .pattern d 0 0 10n 1");
    s.target = rest[0].text;
    for (size_t i = 1; i + 1 < rest.size(); i += 2) {
        Picoseconds t = 0;
        LevelValue v;
        if (!line.timeText(rest[i].text, t, "a time of the pattern")) return false;
        if (!line.valueText(rest[i + 1].text, v, "a value of the pattern")) return false;
        // Compared after rounding to picoseconds, so 1p followed by 1.2p counts as the same time
        // and is refused. Strictly rising times leave one value for each instant.
        if (!s.steps.empty() && t <= s.steps.back().first)
            return line.fail("the pattern's times must increase: " + rest[i].text + " comes after a later time");
        s.steps.emplace_back(t, v);
        noteTime(bench, t);
    }
    bench.stimuli.push_back(std::move(s));
    return true;
}

// .pulse NET T WIDTH [LEVEL=1]
bool readPulse(BenchLine& line, BenchFile& bench) {
    StimulusLine s;
    s.line = line.lineNumber();
    s.kind = StimulusLine::Kind::Pulse;
    Level level = Level::High;
    std::vector<BenchWord> rest;
    const bool ok = stimulusWords(line, s, rest, [&](const std::string& k, const std::string& v) {
        // An unknown key gives false with no message, a bad LEVEL gives false with one, as
        // stimulusWords expects of its handlers.
        return k == "level" && levelOption(line, v, level, "LEVEL");
    });
    if (!ok) return false;
    if (rest.size() != 3) return line.fail(".pulse wants a net, a start time and a width, e.g. .pulse rst 0 100n");
    s.target = rest[0].text;
    Picoseconds at = 0, width = 0;
    if (!line.timeText(rest[1].text, at, "the pulse's start") || !line.timeText(rest[2].text, width, "the pulse's width"))
        return false;
    if (width == 0) return line.fail("the pulse's width must be more than 0");
    // Tested by subtraction, because at + width could overflow before it was compared. Once this
    // passes, the sum used for the last step is within range.
    if (at > kEndOfTime - width) return line.fail("the pulse ends after the end of time");
    LevelValue on, off;
    on.bits = level == Level::High ? 1 : 0;
    off.bits = level == Level::High ? 0 : 1;
    // A pulse becomes steps: .pulse rst 10n 5n gives 0 at 0, 1 at 10,000 ps and 0 at 15,000 ps.
    // One that starts at 0 needs no resting step first, which would put two values at the same
    // instant.
    if (at > 0) s.steps.emplace_back(0, off);
    s.steps.emplace_back(at, on);
    s.steps.emplace_back(at + width, off);
    noteTime(bench, at);
    noteTime(bench, width);
    bench.stimuli.push_back(std::move(s));
    return true;
}

// Each net named gets its own PullLine, all carrying the same line number and level.
bool readPull(BenchLine& line, BenchFile& bench, Level level) {
    if (line.atEnd()) return line.fail("name the nets to pull");
    while (!line.atEnd()) {
        PullLine p;
        p.line = line.lineNumber();
        p.level = level;
        if (!line.name(p.net, "a net")) return false;
        bench.pulls.push_back(std::move(p));
    }
    return true;
}
bool readPullUp(BenchLine& line, BenchFile& bench) { return readPull(line, bench, Level::High); }
bool readPullDown(BenchLine& line, BenchFile& bench) { return readPull(line, bench, Level::Low); }

bool readPinMode(BenchLine& line, BenchFile& bench, bool openSource) {
    std::string part;
    // The part is named once, and its name is repeated in the entry of each pin that follows.
    if (!line.name(part, "the part")) return false;
    if (line.atEnd()) return line.fail("name the part's pins after the part");
    while (!line.atEnd()) {
        PinModeLine m;
        m.line = line.lineNumber();
        m.part = part;
        m.openSource = openSource;
        if (!line.name(m.pin, "a pin")) return false;
        std::string stem;
        int first = 0, last = 0;
        // A range is spread out here, so bench.pinModes holds one entry per pin and its readers
        // need not know about ranges.
        if (splitRange(m.pin, stem, first, last)) {
            if (rangeWidth(first, last) > 65536) return line.fail("pins " + m.pin + " are more than a script can have");
            if (bench.pinModes.size() + static_cast<size_t>(rangeWidth(first, last)) > kMaxPins)
                return line.fail("a bench names at most 1,048,576 pins in .opendrain and .opensource");
            // The names are built from stem and not from m.pin, so m.pin can be overwritten inside
            // the loop. m is copied, not moved, because the next pin uses it again.
            for (const std::string& pin : rangeNames(stem, first, last)) {
                m.pin = pin;
                bench.pinModes.push_back(m);
            }
            continue;
        }
        bench.pinModes.push_back(std::move(m));
    }
    return true;
}
bool readOpenDrain(BenchLine& line, BenchFile& bench) { return readPinMode(line, bench, false); }
bool readOpenSource(BenchLine& line, BenchFile& bench) { return readPinMode(line, bench, true); }

// .control PART NAME VALUE [AT T]
bool readControl(BenchLine& line, BenchFile& bench) {
    ControlLine c;
    c.line = line.lineNumber();
    if (!line.name(c.part, "the part") || !line.name(c.control, "the CONTROL's name") ||
        !line.number(c.value, "the CONTROL's value"))
        return false;
    if (!line.atEnd()) {
        // AT is the one word allowed after the value. Without it c.at keeps the value a new
        // ControlLine has.
        if (!line.peek().is("at")) return line.fail("after the value comes AT TIME or nothing");
        line.take();
        if (!line.time(c.at, "the time of the setting")) return false;
        noteTime(bench, c.at);
    }
    if (!line.endOfLine()) return false;
    bench.controls.push_back(std::move(c));
    return true;
}

// .check AT T NAME=VALUE...
// .check DEFINED NET... [FROM T1] [TO T2]
// .check EDGES NET [RISING|FALLING|BOTH] N [FROM T1] [TO T2]
// .check LOG [MATCH] "TEXT" [AT|BEFORE|AFTER T]
// .check AT T SIGNAL ..., .check MIN|MAX|CROSS SIGNAL ... (analogue_lines.h)
bool readCheck(BenchLine& line, BenchFile& bench) {
    CheckLine c;
    c.line = line.lineNumber();
    // Taken before any word of the check is consumed. The command word is already gone, so .check
    // at 100n q=1 is kept as at 100n q=1, with parameters already replaced by their values.
    c.text = line.text();
    std::string kind;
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
        // This loop also follows an analogue check, so words that readAnalogueCheck left behind
        // would have to be NET=VALUE.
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
        // FROM and TO end the list of nets and are left in place for readWindow to take.
        while (!line.atEnd() && !line.peek().is("from") && !line.peek().is("to")) {
            std::string net;
            if (!line.name(net, "a net")) return false;
            c.nets.push_back(net);
        }
        if (c.nets.empty()) return line.fail("name the nets that must stay defined");
        if (!readWindow(line, bench, c)) return false;
    } else if (kind == "noconflict") {
        c.kind = CheckLine::Kind::NoConflict;
        // This check takes no window, so each word up to the end of the line is read as a net or
        // bus.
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
            // The direction is optional and only looked at here. In .check edges clk 5 the word 5
            // is no direction, so it stays for count() and c.edge keeps its initial value.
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
        // MATCH has to be looked for before the text, since the next word is taken as the log line
        // whatever it says.
        if (!line.atEnd() && line.peek().is("match")) {
            line.take();
            c.pattern = true;
        }
        if (line.atEnd()) return line.fail("give the log line, in quotes");
        c.logText = line.take().text;
        if (!line.atEnd()) {
            // Without one of these words, c.when and c.time stay as a new CheckLine has them.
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
    // Reached by a check of whatever kind only after its whole line was accepted.
    bench.checks.push_back(std::move(c));
    return true;
}

// ---- the file --------------------------------------------------------------------

// Splits a logical line into words: blanks, '(' ')' and ',' separate;
// "..." is one word; NAME = VALUE becomes NAME=VALUE.
bool splitWords(const std::string& text, std::vector<BenchWord>& words, std::string& error) {
    // Checked before splitting, so that a message never has to quote an unprintable word. Bytes
    // from 0x80 up pass, which lets UTF-8 text through; the unsigned cast keeps them from looking
    // like values below 0x20. An escape character is shown as \x1b.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\r' && c != '\f' && c != '\v') || byte == 0x7f) {
            static const char hex[] = "0123456789abcdef";
            error = std::string("a control character (\\x") + hex[byte >> 4] + hex[byte & 15] +
                    ") in the line; a bench file is plain text";
            return false;
        }
    }
    // Words are first cut at the separators and then joined around '=' in a second pass, because
    // the first pass cannot yet see what follows a name.
    std::vector<BenchWord> raw;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == ',') {
            ++i;
            continue;
        }
        BenchWord w;
        // A word may mix plain and quoted pieces, and a separator ends it only outside quotes.
        // NAME="a b" becomes the one word NAME=a b, with the quotes removed.
        while (i < text.size()) {
            const char d = text[i];
            if (d == '"') {
                const size_t close = text.find('"', i + 1);
                if (close == std::string::npos) {
                    error = "a quoted text has no closing \"";
                    return false;
                }
                // A word is quoted when it is one quoted text: NAME="a b"
                // is still a NAME=VALUE word.
                if (w.text.empty()) w.quoted = true;
                // Blanks, brackets and commas inside the quotes are kept. An empty pair of quotes
                // still gives a word, empty but marked as quoted.
                w.text += text.substr(i + 1, close - i - 1);
                i = close + 1;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(d)) || d == '(' || d == ')' || d == ',') break;
            w.text.push_back(d);
            ++i;
        }
        raw.push_back(std::move(w));
    }
    // Join "A = B", "A= B" and "A =B" (A being a word without '=').
    for (size_t k = 0; k < raw.size(); ++k) {
        BenchWord w = raw[k];
        // A quoted word or one that already holds '=' cannot start a new NAME=VALUE, so it never
        // absorbs a following '='.
        const bool key = !w.quoted && !w.text.empty() && w.text.find('=') == std::string::npos;
        if (key && k + 1 < raw.size() && !raw[k + 1].quoted && !raw[k + 1].text.empty() && raw[k + 1].text[0] == '=')
            w.text += raw[++k].text;
        // The first join turns "A", "=", "B" into "A=" and this one completes it to "A=B". It
        // applies only when the sole '=' is the last character, and the value it picks up may be a
        // quoted word.
        if (!w.quoted && w.text.size() > 1 && w.text.find('=') == w.text.size() - 1 && k + 1 < raw.size())
            w.text += raw[++k].text;
        words.push_back(std::move(w));
    }
    return true;
}

// A physical line without its "; comment" (a ';' inside quotes is text).
std::string withoutComment(const std::string& s) {
    // The state starts afresh on each physical line, as comments are cut before continued lines
    // are joined.
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        if (s[i] == ';' && !quoted) return s.substr(0, i);
    }
    return s;
}

// Lets parseBench recognise '*' and '+' on an indented line.
std::string trimLeft(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

bool dispatch(BenchLine& line, BenchFile& bench) {
    // The word may be an empty quoted text. head[0] is then the null character, which matches no
    // command or element and ends in the unknown element message.
    const std::string& head = line.peek().text;
    if (head[0] == '.') {
        const std::string name = lower(head.substr(1));
        for (const CommandRule& rule : kCommands) {
            if (name == rule.name) {
                // Commands lose their first word here; elements further down keep theirs, since it
                // names them.
                line.take();
                return rule.read(line, bench);
            }
        }
        // Built only on failure, from the same table the search used, so the suggestion can offer
        // only commands that exist.
        std::vector<std::string> names;
        for (const CommandRule& rule : kCommands) names.push_back(std::string(".") + rule.name);
        return line.fail("unknown command " + head + didYouMean(head, names) + " (docs/bench.md lists every command)");
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(head[0])));
    for (const ElementRule& rule : kElements)
        if (letter == rule.letter) return rule.read(line, bench);
    return line.fail("unknown element '" + head + "': elements are X (a part) and R, C, L, V, I; "
                     "digital stimuli and checks are dot-commands such as .clock and .check");
}

}  // namespace

// ---- BenchLine -------------------------------------------------------------------------

std::string BenchLine::writtenRest() const {
    // Skips leading blanks and then the first word, and returns the rest of the line as written,
    // with the brackets and commas that splitWords drops. A line of one word gives an empty
    // string.
    size_t at = 0;
    while (at < written_.size() && std::isspace(static_cast<unsigned char>(written_[at]))) ++at;
    while (at < written_.size() && !std::isspace(static_cast<unsigned char>(written_[at]))) ++at;
    return written_.substr(at);
}

std::string BenchLine::text() const {
    std::string out;
    // Starts at the next word not yet taken, so the result shrinks as the line is read. Words that
    // were wholly quoted get their quotes back.
    for (size_t i = next_; i < words_.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += words_[i].quoted ? "\"" + words_[i].text + "\"" : words_[i].text;
    }
    return out;
}

bool BenchLine::fail(const std::string& message) {
    // Only the first message is kept. An inner reader reports the precise cause, and a caller that
    // fails again on its way out cannot replace it. Returning false lets readers write return
    // line.fail(...).
    if (error_.empty()) error_ = lineError(file_, line_, message);
    return false;
}

bool BenchLine::word(std::string& out, const char* what) {
    if (atEnd()) return fail(std::string("missing ") + what);
    out = take().text;
    return true;
}

bool BenchLine::name(std::string& out, const char* what) {
    if (atEnd()) return fail(std::string("missing ") + what);
    const BenchWord w = take();
    // A quoted word is refused even if its text would be a valid name; word() is the one that
    // takes either.
    if (w.quoted || !validName(w.text)) return fail("'" + w.text + "' is not a name (" + what + ")");
    out = w.text;
    return true;
}

bool BenchLine::numberText(const std::string& text, double& out, const char* what) {
    size_t start = 0;
    double sign = 1;
    // The sign is handled here and parseNumber sees only what follows it. A sign with nothing
    // after it leaves n at 0 and is refused.
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        sign = text[0] == '-' ? -1 : 1;
        start = 1;
    }
    double v = 0;
    const size_t n = text.size() > start ? parseNumber(text.c_str() + start, v) : 0;
    // The number must use up the whole text, so trailing characters that parseNumber did not read
    // make the word an error instead of being ignored.
    if (n == 0 || start + n != text.size() || !std::isfinite(v))
        return fail(std::string(what) + " wants a number, not '" + text + "'");
    out = sign * v;
    return true;
}

bool BenchLine::timeText(const std::string& text, Picoseconds& out, const char* what) {
    double seconds = 0;
    if (!numberText(text, seconds, what)) return false;
    // Tested before rounding, so -0.1p is refused and does not pass as 0.
    if (seconds < 0) return fail(std::string(what) + " must not be negative");
    // Seconds become whole picoseconds: 100n is 1e-7 s, which gives 100,000.
    const double ps = std::round(seconds * 1e12);
    // The limit lies just under the largest signed 64-bit value, about 9.22e18. It is tested on
    // the double, because casting a value that does not fit is undefined.
    if (!(ps < 9.2e18)) return fail(std::string(what) + " is beyond the end of time");
    out = static_cast<Picoseconds>(ps);
    return true;
}

bool BenchLine::valueText(const std::string& text, LevelValue& out, const char* what) {
    // Clears all fields, so a value set by an earlier read does not linger beside the new one.
    out = {};
    const std::string t = lower(text);
    if (t == "x") {
        // All 64 bits are marked, so the same x serves a single net and a bus of whatever width. z
        // does likewise with the floating bits.
        out.undefinedBits = ~uint64_t{0};
        return true;
    }
    if (t == "z") {
        out.floatingBits = ~uint64_t{0};
        return true;
    }
    // Whole numbers are read exactly, so a 64-bit bus value keeps its bits.
    int base = 10;
    size_t start = 0;
    // A prefix needs at least one character after it: 0x1f is read in base 16, while a bare 0x is
    // left to the decimal path.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'b')) {
        base = t[1] == 'x' ? 16 : 2;
        start = 2;
    }
    bool digitsOnly = start < t.size();
    uint64_t v = 0;
    for (size_t i = start; i < t.size() && digitsOnly; ++i) {
        const char c = t[i];
        // 99 is above each base used here, so a character that is no digit ends the exact reading
        // just as a digit too large for the base does.
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 99;
        if (d >= base) {
            digitsOnly = false;
            break;
        }
        // Tested before multiplying, because unsigned arithmetic would wrap silently. In base 10
        // the last digit of 18446744073709551615 still passes; ending in 6 instead,
        // 1844674407370955161 exceeds the quotient 1844674407370955160 and the value is refused.
        if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base))
            return fail(std::string(what) + " does not fit in 64 bits: '" + text + "'");
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    if (digitsOnly) {
        out.bits = v;
        out.radix = static_cast<uint8_t>(base);
        return true;
    }
    // Text that is not all digits, such as 1e3, is read as a double and must still be whole. The
    // limit is 2 to the power 53, above which doubles begin to skip whole numbers. out.radix keeps
    // its initial value on this path.
    double d = 0;
    if (!numberText(text, d, what)) return false;
    if (d < 0 || d != std::floor(d) || d >= 9007199254740992.0)
        return fail(std::string(what) + " wants 0, 1, x, z or a whole number, not '" + text + "'");
    out.bits = static_cast<uint64_t>(d);
    return true;
}

bool BenchLine::time(Picoseconds& out, const char* what) {
    if (atEnd()) return fail(std::string("missing ") + what);
    return timeText(take().text, out, what);
}

bool BenchLine::number(double& out, const char* what) {
    if (atEnd()) return fail(std::string("missing ") + what);
    return numberText(take().text, out, what);
}

bool BenchLine::count(int64_t& out, const char* what) {
    if (atEnd()) return fail(std::string("missing ") + what);
    double v = 0;
    const std::string text = take().text;
    if (!numberText(text, v, what)) return false;
    // Zero is allowed, so a check can ask for no edges at all. Up to 1e15 the double is exact and
    // the cast keeps the value.
    if (v < 0 || v != std::floor(v) || v > 1e15) return fail(std::string(what) + " wants a whole number, not '" + text + "'");
    out = static_cast<int64_t>(v);
    return true;
}

bool BenchLine::keyValue(std::string& key, std::string& value) {
    // Takes nothing when it returns false, so the caller can read the same word in another way.
    if (atEnd() || peek().quoted) return false;
    const std::string& t = peek().text;
    const size_t equals = t.find('=');
    // The first '=' divides the word, so the value may contain more of them or be empty, but the
    // key may not be empty.
    if (equals == std::string::npos || equals == 0) return false;
    key = t.substr(0, equals);
    value = t.substr(equals + 1);
    take();
    return true;
}

bool BenchLine::endOfLine() {
    if (atEnd()) return true;
    return fail("unexpected '" + peek().text + "' at the end of the line");
}

// FROM and TO may come in either order and each may be left out, in which case the CheckLine's
// initial bound stands. A bound given twice takes the later value.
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
    // Tested after the loop because TO may be written before FROM. Equal bounds are accepted.
    if (c.to < c.from) return line.fail("the window ends before it starts");
    return true;
}

// ---- entry points -------------------------------------------------------------------------

bool parseBench(const std::string& path, const std::string& text, BenchFile& bench, std::string& error,
                const std::map<std::string, double>& overrides) {
    // Starts from an empty bench, so nothing from an earlier parse survives in the caller's
    // object.
    bench = BenchFile{};
    bench.path = path;
    const size_t separator = path.find_last_of("\\/");
    // The separator is kept at the end, so a file name can be appended directly: tests/a.cir gives
    // tests/. A bare file name gives an empty directory.
    bench.directory = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);

    // Physical lines, joined where a '+' line continues the one before.
    struct Logical {
        // The first physical line of the group; errors in a continued line are reported against
        // it.
        int line;
        std::string text;
    };
    std::vector<Logical> lines;
    // Notepad begins a UTF-8 file with a byte order mark.
    size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    // Counts each physical line, blank and comment lines included, so that messages match what an
    // editor shows.
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string physical = text.substr(start, end - start);
        if (!physical.empty() && physical.back() == '\r') physical.pop_back();
        // For a last line without a newline this goes past the end of the text, which ends the
        // loop.
        start = end + 1;
        ++number;
        const std::string line = trimLeft(physical);
        // Skipped lines leave the list untouched, so a '+' line still continues the statement
        // above when blank or '*' lines stand between them.
        if (line.empty() || line[0] == '*') continue;
        const std::string body = withoutComment(line);
        if (body[0] == '+') {
            if (lines.empty()) {
                error = lineError(path, number, "a '+' line continues nothing");
                return false;
            }
            // A blank takes the place of the '+', which keeps the last word of one line apart from
            // the first of the next.
            lines.back().text += " " + body.substr(1);
            continue;
        }
        lines.push_back({number, body});
    }

    // .param lines are read in order, each value of those before it; their
    // names are known from the start, so a use too early can say where.
    BenchParameters parameters(overrides);
    // Also filled here, before the first .param line, so that it is set for a bench that has none.
    bench.parameters = parameters.values();
    // Returns the definitions after .param, or null for other lines. A blank must follow the word,
    // so a longer word that merely starts with .param goes to dispatch. The pointer leads into the
    // given string and lasts only as long as that string is unchanged.
    const auto paramText = [](const std::string& text) -> const char* {
        return text.size() > 6 && lower(text.substr(0, 6)) == ".param" && std::isspace(static_cast<unsigned char>(text[6]))
                   ? text.c_str() + 7
                   : nullptr;
    };
    // This first pass only collects names with their lines and computes nothing. For .param A=1
    // B=2 it reads up to '=', declares A, skips to the next blank and then declares B.
    for (const Logical& l : lines)
        if (const char* defs = paramText(l.text))
            for (const char* c = defs; *c != 0;) {
                while (*c != 0 && std::isspace(static_cast<unsigned char>(*c))) ++c;
                const char* from = c;
                while (*c != 0 && *c != '=' && !std::isspace(static_cast<unsigned char>(*c))) ++c;
                if (c > from) parameters.declare(std::string(from, c), l.line);
                while (*c != 0 && !std::isspace(static_cast<unsigned char>(*c))) ++c;
            }

    for (const Logical& l : lines) {
        std::string why;
        if (const char* defs = paramText(l.text)) {
            if (!parameters.define(defs, l.line, why)) {
                error = lineError(path, l.line, why);
                return false;
            }
            // Refreshed after each definition, so the bench holds the values reached so far.
            bench.parameters = parameters.values();
            continue;
        }
        // Substitution works on a copy and comes before splitting, so the readers see values and
        // never the parameter names that stood for them.
        std::string text = l.text;
        if (!parameters.substitute(text, l.line, why)) {
            error = lineError(path, l.line, why);
            return false;
        }
        std::vector<BenchWord> words;
        std::string splitError;
        if (!splitWords(text, words, splitError)) {
            error = lineError(path, l.line, splitError);
            return false;
        }
        // A line that held only a ';' comment arrives here with no words. dispatch looks at the
        // first word without asking, so it must not see such a line.
        if (words.empty()) continue;
        // Statements after .end are neither substituted nor read.
        if (words[0].is(".end")) break;
        // The substituted text goes along with the words, because writtenRest needs the separators
        // that splitting removed.
        BenchLine line(path, l.line, std::move(words), text);
        if (!dispatch(line, bench)) {
            error = line.error();
            return false;
        }
    }
    // Tested after the last line, as .tran, .op and .ac may stand anywhere in the bench. One of
    // them is enough.
    if (bench.tranLine == 0 && bench.opLine == 0 && bench.ac.line == 0) {
        error = path + ": error: the bench has no .tran line; say how long to run, e.g. .tran 10u";
        return false;
    }
    return true;
}

bool readBench(const std::string& path, BenchFile& bench, std::string& error,
               const std::map<std::string, double>& overrides) {
    std::string text, why;
    // When the file cannot be read, the caller's bench is left as it was; parseBench is what
    // clears it.
    if (!readTextFile(path, text, why)) {
        error = path + ": error: cannot read the bench: " + why;
        return false;
    }
    return parseBench(path, text, bench, error, overrides);
}

bool isBenchPath(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t separator = path.find_last_of("\\/");
    // A dot before the last separator belongs to a directory, so runs.cir/notes is no bench path.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return false;
    const std::string ext = lower(path.substr(dot + 1));
    return ext == "cir" || ext == "sp" || ext == "spice" || ext == "bench";
}

}  // namespace velmo::testbench
