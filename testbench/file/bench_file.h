// A bench file as parsed: the list of its lines in the order written, each
// with its kind and what its reader made of it (a PartLine, a CheckLine,
// ...), and the settings of the file as a whole (.tran, .step, .param).
// Names are kept as written; nets and parts are looked up without regard
// to case. Times are picoseconds.
#pragma once

#include <any>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "testbench/lines/buses/bus_lines.h"
#include "testbench/circuit/kernel.h"
#include "testbench/measure/measurement.h"
#include "velmo/diagnostic.h"

namespace velmo::testbench {

// Names and keywords in one case, for lookups and comparisons that ignore it.
inline std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
inline std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
inline bool sameName(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

// "FILE:LINE: error: message": how every mistake in a bench is reported.
inline std::string lineError(const std::string& file, int line, const std::string& message) {
    return file + ":" + std::to_string(line) + ": error: " + message;
}

// Where a word stands in its file's line: 1-based byte columns, its last
// plus one; -1 where the text read is not the text written there (a
// {parameter} substituted, a continuation line). A record keeps it with a
// name it looks up when it is placed, so that a name it does not find
// marks its word.
struct WordSpan {
    int column = -1, endColumn = -1;
};

// A net or bus written as a level or a number. `undefinedBits` /
// `floatingBits` mark the bits written x / z.
struct LevelValue {
    uint64_t bits = 0;
    uint64_t undefinedBits = 0;
    uint64_t floatingBits = 0;
    // The base it was written in (10, 16 for 0x..., 2 for 0b...), so that a
    // report shows values as the bench writes them.
    uint8_t radix = 10;
    bool operator==(const LevelValue&) const = default;
};

// How a stimulus drives its net.
enum class StimulusDrive : uint8_t { Strong, Weak, OpenDrain, OpenSource };

// Xname [SCRIPT] PIN=NET ... [PARAMS: NAME=VALUE ...]
struct PartLine {
    int line = 0;
    std::string name;
    std::string script;        // path as written; empty when PARAMS carry HDL / HDLFILE
    std::string scriptPath;    // resolved beside the bench file
    struct Pin {
        std::string pin;       // as written, one per pin (ranges expanded)
        std::string net;
        WordSpan word;         // the PIN=NET word
    };
    std::vector<Pin> pins;
    std::vector<std::pair<std::string, std::string>> properties;
};

// .opendrain / .opensource PART PIN...
struct PinModeLine {
    int line = 0;
    std::string part;
    std::string pin;
    WordSpan partWord, pinWord;
    bool openSource = false;
};

// .probe / .save NAME...: signals the report shows (testbench/lines/probe_lines.cpp)
struct ProbeLine {
    int line = 0;
    std::vector<std::string> written;   // as on the line
    std::vector<std::string> signals;   // as the VCD names them: "bench.q", "analogue.out"
};

// .bus NAME[MSB:LSB]  or  .bus NAME NET... (most significant first)
struct BusLine {
    int line = 0;
    std::string name;
    std::vector<std::string> nets;   // most significant first
};

// Every stimulus is a list of timed values on a net or bus.
//   .level NET VALUE
//   .clock NET PERIOD [DUTY=] [DELAY=] [COUNT=] [INIT=]
//   .pattern NET|BUS T V [T V]...
//   .pulse NET T WIDTH [LEVEL=]
// The clock keeps its parameters so it can run for ever without a list.
struct StimulusLine {
    int line = 0;
    enum class Kind { Level, Clock, Pattern, Pulse } kind = Kind::Level;
    std::string target;                 // net or bus
    StimulusDrive drive = StimulusDrive::Strong;
    std::vector<std::pair<Picoseconds, LevelValue>> steps;   // Level, Pattern, Pulse
    // Clock
    Picoseconds period = 0, highTime = 0, delay = 0;
    int64_t count = -1;                 // periods; -1 for ever
    Level initial = Level::Low;
};

// .pullup / .pulldown NET...
struct PullLine {
    int line = 0;
    std::string net;
    Level level = Level::High;
};

// .control PART NAME VALUE [AT T]. The value is handed to the part as
// written, and read by its script's rules (where M is mega) when the part
// is placed.
struct ControlLine {
    int line = 0;
    std::string part;
    std::string control;
    WordSpan partWord, controlWord;
    std::string value;
    Picoseconds at = 0;
};

// An analogue quantity as written: V(node), V(node1,node2) or I(source).
struct AnalogueSignal {
    char kind = 'V';                     // 'V' or 'I'
    std::string a, b;                    // nodes (b empty: ground), or the source in a
    std::string text() const;            // "V(out)", "V(a,b)", "I(V1)"
};

struct CheckKind;   // testbench/lines/checks/check_kinds.h

// .check KIND ...: what every kind of check shares, for placing it and
// for the report; the rest is its kind's own record, in `detail`, which
// only the kind's unit reads (testbench/lines/checks/).
struct CheckLine {
    int line = 0;
    const CheckKind* kind = nullptr;
    std::string text;                    // the check as written, for its report
    // The last time it looks at, refused past the stop time; -1 for one
    // that looks at the whole run.
    Picoseconds looksAt = -1;
    // Where in time the report marks it, when `shown`: [shownFrom, shownTo].
    bool shown = false;
    Picoseconds shownFrom = 0, shownTo = 0;
    std::vector<std::string> signals;    // what it reads, as the VCD names them ("bench.q", "analogue.out")
    // The nets and buses it writes values of, each with the base the value
    // is written in (10, 16, 2), so that a report shows them so.
    std::vector<std::pair<std::string, uint8_t>> valueRadix;
    std::any detail;
};

// R, C, L, V, I, E, G, F, H, S, D as SPICE writes them. The card is read
// by the analogue solver's own reader (testbench/analogue/element_card.h),
// so that it means to the bench what it means to ngspice.
struct AnalogueLine {
    int line = 0;
    std::string name;
    std::string card;                    // the whole line, continuations joined
    std::vector<std::string> nodes;
};

// .dac NET NODE [LOW=V] [HIGH=V] [ROUT=R]: the net's level as a voltage
// source on the node. .adc NODE NET [THRESHOLD=V | LOW=V HIGH=V]: the
// node's voltage as a strong level on the net.
struct BridgeLine {
    int line = 0;
    bool toAnalogue = true;              // .dac
    std::string net, node;
    double low = 0, high = 5;            // .dac: the voltages; .adc: the thresholds
    double rout = 0.001;
};

// .model NAME TYPE(PARAMETER=VALUE ...): read by the analogue solver's
// own reader (testbench/analogue/model_card.h), as the element cards are.
struct ModelLine {
    int line = 0;
    std::string name;
    std::string card;                    // the whole line, continuations joined
};

// .ic V(node)=value ...: one record per node.
struct InitialConditionLine {
    int line = 0;
    std::string node;
    double volts = 0;
};

// .options: what the analogue solver honours, NaN where the line does not
// give it, and the options it does not, each a warning before the run.
struct OptionsLine {
    int line = 0;
    double reltol = std::numeric_limits<double>::quiet_NaN();
    double abstol = std::numeric_limits<double>::quiet_NaN();
    double vntol = std::numeric_limits<double>::quiet_NaN();
    double gmin = std::numeric_limits<double>::quiet_NaN();
    double itl1 = std::numeric_limits<double>::quiet_NaN();
    double itl4 = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::string> unhonoured;   // why, for each warning
};

// .ac DEC|OCT|LIN POINTS FSTART FSTOP
struct AcLine {
    int line = 0;
    int spacing = 0;                     // analogue::SweepSpacing
    double points = 0, start = 0, stop = 0;
};

// .print [TRAN|AC|OP] SIGNAL...: the columns of --csv.
struct PrintLine {
    int line = 0;
    std::vector<AnalogueSignal> signals;
};

// .meas tran NAME ...: the measurement, read when the bench is.
struct MeasureLine {
    int line = 0;
    Measurement measurement;
};

// .step [DEC|OCT] [PARAM] NAME ...: the parameter and its values. NAME is
// a .param, or PART.PROPERTY (XU1.TPD) for a property of a part line.
struct StepLine {
    int line = 0;                        // 0: no .step
    std::string name;                    // lower case, as --set takes it
    std::string written;                 // as written, for each point's lines
    std::vector<double> values;
};

struct LineKind;   // testbench/file/line_kinds.h

// One line as read: its kind, its number and its kind's record of it. A
// line may leave several records (a .pullup of three nets, three).
struct ParsedLine {
    const LineKind* kind = nullptr;
    int line = 0;
    std::any record;
};

// The records of one kind among a bench's lines, in order, for a range for.
// `Lines` is the vector of lines, const or not, and so are the records.
template <class Record, class Lines>
class RecordsOf {
public:
    explicit RecordsOf(Lines& lines) : lines_(lines) {}

    class iterator {
    public:
        iterator(Lines& lines, size_t at) : lines_(&lines), at_(at) { skipOthers(); }
        auto& operator*() const { return *std::any_cast<Record>(&(*lines_)[at_].record); }
        iterator& operator++() {
            ++at_;
            skipOthers();
            return *this;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }
        bool operator!=(const iterator& other) const { return at_ != other.at_; }

    private:
        void skipOthers() {
            while (at_ < lines_->size() && (*lines_)[at_].record.type() != typeid(Record)) ++at_;
        }
        Lines* lines_;
        size_t at_;
    };

    iterator begin() const { return iterator(lines_, 0); }
    iterator end() const { return iterator(lines_, lines_.size()); }
    bool empty() const { return begin() == end(); }

private:
    Lines& lines_;
};

// What one bench may hold, so that no file of a few bytes (Q[65535:0]=q
// written many times) asks for gigabytes.
constexpr size_t kMaxParts = 10000;
constexpr size_t kMaxPins = 1 << 20;   // part pins, and pins named by .opendrain / .opensource

// Where a line of the bench came from: its file and line there, and the
// .include and .lib lines that led to it, innermost first.
struct LinePlace {
    std::string file;
    int line = 0;
    std::vector<DiagnosticNote> includedFrom;
};

// Records name their line by a number (their `line`): for a line of the
// bench itself its number there, and for a line of an included file a
// number from here on, in the order read, so that two lines never share
// one. What is reported about a line after reading names its place
// (BenchFile::placeOf).
constexpr int kIncludedLineNumbers = 1 << 30;   // above any line of a bench of kMaxSourceBytes

struct BenchFile {
    std::string path;                    // as given
    std::string directory;               // scripts are found relative to it
    Picoseconds stop = -1;               // .tran: run up to and including this
    Picoseconds step = 0;                // .tran's print step (kept for the analogue side)
    int tranLine = 0;
    Picoseconds timescale = 0;           // .timescale, 0 when not given
    double tdScale = 1.0;                // .tdscale
    std::vector<ParsedLine> lines;       // in the order written
    // Indexes the readers keep, so that a bench reads in time proportional
    // to its size.
    std::unordered_map<std::string, int> partLines;   // lower-case part name -> its line
    size_t partPins = 0;                 // the pins of every part line so far
    size_t modePins = 0;                 // the pins named by .opendrain / .opensource so far
    std::unordered_map<std::string, int> analogueLineOf;   // lower-case element name -> its line
    std::unordered_map<std::string, int> busLines;         // lower-case bus name -> its line
    std::unordered_map<std::string, size_t> busMasters;    // lower-case name -> its place in `lines`
    bool useInitialConditions = false;   // UIC on .tran
    Picoseconds maxStep = 0;             // .tran's TMAX, 0 when not given
    int opLine = 0;                      // .op
    AcLine ac;                           // .ac, when ac.line != 0
    std::map<std::string, double> parameters;   // .param: lower-case name -> value
    StepLine sweep;                      // .step
    std::vector<Diagnostic> notes;       // how lines were taken: the title, skipped blocks
    // Every time written in the file, so the VCD timescale can be chosen
    // to show them all exactly.
    std::vector<Picoseconds> timesWritten;

    // The records of one kind, in the order written: all<PartLine>().
    template <class Record>
    auto all() const { return RecordsOf<Record, const std::vector<ParsedLine>>(lines); }
    template <class Record>
    auto all() { return RecordsOf<Record, std::vector<ParsedLine>>(lines); }
    template <class Record>
    bool has() const { return !all<Record>().empty(); }

    // The lines read from included files, by number from kIncludedLineNumbers.
    std::vector<LinePlace> includedLines;
    // The number records give the line at `place`.
    int numberLine(LinePlace place);
    // Where the line a record numbers `line` came from.
    LinePlace placeOf(int line) const;
    // "FILE:LINE" of that line, as a report starts.
    std::string where(int line) const;
    // "line N" for a line of the bench, "line N of FILE" for an included
    // one, for messages that point from one line to another.
    std::string lineWords(int line) const;
    // Orders lines as read: an included line at the bench line that
    // includes it, after it.
    std::pair<int, int> readOrder(int line) const;
    // A diagnostic at that line: its file, line and include chain.
    void placeAt(Diagnostic& d, int line) const;
};

}  // namespace velmo::testbench
