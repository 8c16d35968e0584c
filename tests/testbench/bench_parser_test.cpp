// The bench file as the parser reads it: the forms a line may take, and
// the exact message every mistake gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testbench/file/bench_parser.h"
#include "testbench/file/line_kinds.h"

namespace {

using namespace velmo::testbench;

// The records of one kind, in the order written.
template <class Record>
std::vector<Record> recordsOf(const BenchFile& bench) {
    // The vector holds copies, so a caller may pass a temporary bench, as the probe test does with
    // the result of parsed().
    std::vector<Record> out;
    for (const Record& r : bench.all<Record>()) out.push_back(r);
    return out;
}

// Parses text that is meant to be valid. The check is EXPECT because ASSERT needs a function
// returning void; after a failure the test goes on with whatever the bench holds, which is why
// callers assert a record count before they index. The file name has a folder in it so that paths
// taken relative to the bench can be seen.
BenchFile parsed(const std::string& text) {
    BenchFile bench;
    velmo::Diagnostic error;
    EXPECT_TRUE(parseBench("dir/b.cir", text, bench, error)) << compilerLine(error);
    return bench;
}

TEST(BenchParser, ReadsSpiceLinesWithContinuationsCommentsAndCase) {
    const BenchFile b = parsed(
        "* a comment line\n"
        ".TRAN 1n 2.5u          ; step and stop\r\n"
        "XU1 part.velmo CLK = clk Q[3:0]=q\n"
        "+ D[1:0]=bus[5:4] PARAMS: tpd=10n NAME=\"two words\"\n"
        ".Clock clk 100n duty=25% delay=5n count=3 init=1\n"
        ".pattern q 0 0  10n 0xA  20n x  30n 0b11\n"
        ".pulse rst 0 50n LEVEL=0 drive=weak\n"
        ".end\n"
        "this is not read\n");
    // Times are held as whole picoseconds: 2.5u is 2.5e-6 / 1e-12 = 2,500,000, and the 1n step is
    // 1000. With two numbers the step comes first and the stop second.
    EXPECT_EQ(b.stop, 2500000);
    EXPECT_EQ(b.step, 1000);
    const auto parts = recordsOf<PartLine>(b);
    ASSERT_EQ(parts.size(), 1u);
    const PartLine& p = parts[0];
    // The script is named relative to the bench, so part.velmo beside dir/b.cir becomes
    // dir/part.velmo.
    EXPECT_EQ(p.scriptPath, "dir/part.velmo");
    std::vector<std::string> pins;
    for (const auto& pin : p.pins) pins.push_back(pin.pin + "=" + pin.net);
    // A range becomes one connection per pin, in the order written. Q[3:0]=q gives a bare net name
    // the pins' own indices, while D[1:0]=bus[5:4] pairs the two ranges by position, so D[1] meets
    // bus[5]. The D pins stand on a '+' line and still belong to XU1.
    EXPECT_EQ(pins, (std::vector<std::string>{"CLK=clk", "Q[3]=q[3]", "Q[2]=q[2]", "Q[1]=q[1]", "Q[0]=q[0]",
                                              "D[1]=bus[5]", "D[0]=bus[4]"}));
    // Property values stay text: 10n is not converted, and the quoted value loses its quotes but
    // keeps its space. The PARAMS: marker leaves no entry of its own.
    EXPECT_EQ(p.properties, (std::vector<std::pair<std::string, std::string>>{{"tpd", "10n"}, {"NAME", "two words"}}));
    const auto stimuli = recordsOf<StimulusLine>(b);
    ASSERT_EQ(stimuli.size(), 3u);
    const StimulusLine& clock = stimuli[0];
    EXPECT_EQ(clock.period, 100000);
    // The duty is turned into a time on reading: 25% of 100,000 ps is 25,000 ps.
    EXPECT_EQ(clock.highTime, 25000);
    EXPECT_EQ(clock.delay, 5000);
    EXPECT_EQ(clock.count, 3);
    EXPECT_EQ(clock.initial, Level::High);
    const StimulusLine& pattern = stimuli[1];
    ASSERT_EQ(pattern.steps.size(), 4u);
    EXPECT_EQ(pattern.steps[1].second.bits, 0xAu);
    // An x marks all 64 bits as undefined, whatever the width of the net, so code that uses the
    // mask on a narrower bus must expect bits set above its width.
    EXPECT_EQ(pattern.steps[2].second.undefinedBits, ~uint64_t{0});
    EXPECT_EQ(pattern.steps[3].first, 30000);
    const StimulusLine& pulse = stimuli[2];
    EXPECT_EQ(pulse.drive, StimulusDrive::Weak);
    ASSERT_EQ(pulse.steps.size(), 2u);   // low from 0 for 50 ns, then high
    // LEVEL=0 makes the pulse itself low, so the first step carries 0.
    EXPECT_EQ(pulse.steps[0].second.bits, 0u);
    EXPECT_EQ(pulse.steps[1].first, 50000);
}

// A file saved by Notepad: a byte order mark, CR LF line ends.
TEST(BenchParser, ReadsAFileAWindowsEditorSaved) {
    // The full stop after \xBF is no hex digit and so ends the escape, which leaves exactly the
    // three bytes of the UTF-8 mark. They must be skipped, or the first line would not begin with
    // .tran.
    const BenchFile b = parsed("\xEF\xBB\xBF.tran 1u\r\n.level a 1\r\n");
    EXPECT_EQ(b.stop, 1000000);
    const auto stimuli = recordsOf<StimulusLine>(b);
    ASSERT_EQ(stimuli.size(), 1u);
    EXPECT_EQ(stimuli[0].line, 2);
}

// The analogue elements are kept whole for the analogue solver, which
// reads their values (tests/analogue); the parser checks them with it.
TEST(BenchParser, ReadsAnalogueElements) {
    const BenchFile b = parsed(
        ".tran 1m\n"
        "R1 in out 4.7k\n"
        "C1 out 0 100n\n"
        "V1 in 0 DC 5\n"
        "V2 clk 0 PULSE(0 3.3 1u 1n 1n 5u 10u)\n"
        "I1 out 0 SIN(0, 1m, 1k)\n");
    const auto elements = recordsOf<AnalogueLine>(b);
    // Five element cards give five records; the .tran line is not among them.
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(elements[0].name, "R1");
    EXPECT_EQ(elements[0].nodes, (std::vector<std::string>{"in", "out"}));
    // The card is kept as text with the parentheses of PULSE turned into spaces, while names, case
    // and number suffixes stay as written.
    EXPECT_EQ(elements[3].card, "V2 clk 0 PULSE 0 3.3 1u 1n 1n 5u 10u");
    // Ground does not appear in the node list: the card reads I1 out 0, but only `out` is
    // recorded. Code that needs both terminals cannot take them from `nodes` alone.
    EXPECT_EQ(elements[4].nodes, (std::vector<std::string>{"out"}));
}

// One file, one number grammar, SPICE's: scale factors in any case, units
// after them ignored, m milli and MEG mega, so that a value means on a
// .tran or a .check what it means on an element card.
TEST(BenchParser, ReadsNumbersAsTheElementCardsDo) {
    const BenchFile b = parsed(
        ".tran 10N 2.5U\n"
        ".clock clk 100ns\n"
        ".pulse rst 1m 1MEG\n"
        ".level bus 0x0F\n"
        ".i2cmaster m sda scl RATE=400K\n");
    // The step 10N is nano despite the capital, so it is 10,000 ps, and 2.5U likewise is 2,500,000
    // ps.
    EXPECT_EQ(b.step, 10000);
    EXPECT_EQ(b.stop, 2500000);
    const auto stimuli = recordsOf<StimulusLine>(b);
    ASSERT_EQ(stimuli.size(), 3u);
    // In 100ns the n is the scale and the s an ignored unit, giving the same 100,000 ps as 100n.
    EXPECT_EQ(stimuli[0].period, 100000);
    // This pulse starts after time 0, so its start is at index 1; the pulse from 0 in the first
    // test has its start at index 0.
    EXPECT_EQ(stimuli[1].steps[1].first, 1000000000);               // 1 ms
    // 1MEG is 10^6 s, or 10^18 ps, and the sum still fits a signed 64-bit count, whose limit is
    // about 9.2 * 10^18.
    EXPECT_EQ(stimuli[1].steps[2].first, 1000000000 + 1000000000000000000);   // and 10^6 s after it
    // Hexadecimal is accepted for a level, 0x0F being 15, although a time refuses it: the error
    // cases below include .tran 0x10.
    EXPECT_EQ(stimuli[2].steps[0].second.bits, 15u);
    EXPECT_EQ(recordsOf<I2cMasterLine>(b).at(0).rate, 400000);
}

// The bench is its lines in the order written, each with its kind: a line
// of several nets leaves a record for each, at its one line.
TEST(BenchParser, KeepsTheLinesInTheOrderWritten) {
    const BenchFile b = parsed(
        ".tran 1u\n"
        ".pullup a b\n"
        "XU1 s.velmo A=a\n"
        "R1 a 0 1k\n"
        ".level c 1\n");
    std::vector<std::pair<std::string, int>> lines;
    // Flattens each record to its kind's word and its line, so that order, kind and numbering are
    // compared in one go.
    for (const ParsedLine& l : b.lines) lines.emplace_back(std::string(l.kind->word), l.line);
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, int>>{
                         {".pullup", 2}, {".pullup", 2}, {"x", 3}, {"r", 4}, {".level", 5}}));
}

// Compares the whole printed message, so a change to any wording, position or suggestion in the
// parser has to be made here too. Mistakes that belong to the file as a whole, such as a missing
// .tran, carry no line number.
TEST(BenchParser, EveryMistakeNamesItsLine) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"XU1 a.velmo\n", "b.cir: error: the bench has no .tran line; say how long to run, e.g. .tran 10u"},
        {".tran 1u\n.tran 2u\n", "b.cir:2: error: .tran is already given on line 1"},
        {".tran -1u\n", "b.cir:1: error: the stop time must not be negative"},
        {".tran 1e10\n", "b.cir:1: error: the stop time is beyond the end of time"},
        {".tran 1u 2u 3u\n", "b.cir:1: error: .tran's TSTART must be 0: the bench runs and shows the circuit from 0"},
        {".tran 1u 2u 0 1n 5\n", "b.cir:1: error: .tran takes TSTOP, or TSTEP TSTOP [TSTART [TMAX]], and UIC last"},
        {".tran fast\n", "b.cir:1: error: the stop time wants a number, not 'fast'"},
        {".tran 1M\n", "b.cir:1: error: '1M': a capital M is milli in SPICE but mega in scripts; write m or MEG"},
        {".tran 1u\nR1 in out 1M\n",
         "b.cir:2: error: '1M': a capital M is milli in SPICE but mega in scripts; write m or MEG"},
        {".tran 1u\n.clock clk 2M\n",
         "b.cir:2: error: '2M': a capital M is milli in SPICE but mega in scripts; write m or MEG"},
        {".tran 0x10\n", "b.cir:1: error: the stop time wants a number, not '0x10'"},
        {".tran 100u 10n\n", "b.cir:1: error: .tran's time step 100u is longer than its stop time 10n: write .tran "
                              "TSTEP TSTOP, e.g. .tran 10n 100u"},
        {".tran 0\n", "b.cir:1: error: .tran's stop time must be more than 0"},
        {".tran 0 0\n", "b.cir:1: error: .tran's stop time must be more than 0"},
        {".tran\n", "b.cir:1: error: missing the stop time"},
        {".tran 1u\n.frobnicate\n", "b.cir:2: error: unknown command .frobnicate (docs/bench.md lists every command)"},
        {".tarn 1u\n", "b.cir:1: error: unknown command .tarn; did you mean .tran? (docs/bench.md lists every command)"},
        {".tran 1u\n.PULLUPP a\n",
         "b.cir:2: error: unknown command .PULLUPP; did you mean .pullup? (docs/bench.md lists every command)"},
        {".tran 1u\nQ1 a b\n", "b.cir:2: error: unknown element 'Q1': elements are X (a part) and R, C, L, V, I, E, G, F, H, S, D; "
                               "digital stimuli and checks are dot-commands such as .clock and .check"},
        {"+ continued\n", "b.cir:1: error: a '+' line continues nothing"},
        {".tran 1u\n.check log \"open\n", "b.cir:2: error: a quoted text has no closing \""},
        {".tran 1u\nXU1 a.velmo b.velmo\n", "b.cir:2: error: a part has one script; 'b.velmo' is a second"},
        {".tran 1u\nXU1 A=a s.velmo\n", "b.cir:2: error: the script file comes before the pins, not after them"},
        {".tran 1u\nXU1 s.velmo Q[3:0]=q[2:0]\n", "b.cir:2: error: pins Q[3:0] and nets q[2:0] differ in width"},
        {".tran 1u\nXU1 s.velmo Q=q[1:0]\n", "b.cir:2: error: pin Q is one pin, but q[1:0] is a range of nets"},
        {".tran 1u\nXU1 s.velmo PARAMS: loose\n", "b.cir:2: error: PARAMS: wants NAME=VALUE, not 'loose'"},
        {".tran 1u\nXU1 s.velmo\nxu1 t.velmo\n", "b.cir:3: error: part xu1 is already placed on line 2"},
        {".tran 1u\n.clock clk\n", "b.cir:2: error: .clock wants a net and a period, e.g. .clock clk 100n"},
        {".tran 1u\n.clock clk 1p\n", "b.cir:2: error: the clock period must be at least 2ps"},
        {".tran 1u\n.clock clk 10n duty=1.5\n",
         "b.cir:2: error: DUTY wants a fraction between 0 and 1, or a percentage"},
        {".tran 1u\n.clock clk 10n speed=2\n", "b.cir:2: error: unknown option speed"},
        {".tran 1u\n.clock clk 10n drive=hard\n",
         "b.cir:2: error: DRIVE wants strong, weak, opendrain or opensource, not 'hard'"},
        {".tran 1u\n.pattern d 0 0 10n\n",
         "b.cir:2: error: .pattern wants a net or bus, then pairs of time and value, e.g. .pattern d 0 0 10n 1"},
        {".tran 1u\n.pattern d 10n 0 5n 1\n",
         "b.cir:2: error: the pattern's times must increase: 5n comes after a later time"},
        {".tran 1u\n.pattern d 0 2.5\n", "b.cir:2: error: a value of the pattern wants 0, 1, x, z or a whole number, not '2.5'"},
        {".tran 1u\n.pulse rst 0 0\n", "b.cir:2: error: the pulse's width must be more than 0"},
        {".tran 1u\n.level en\n", "b.cir:2: error: .level wants a net (or bus) and its value, e.g. .level en 1"},
        {".tran 1u\n.pullup\n", "b.cir:2: error: name the nets to pull"},
        {".tran 1u\n.opendrain XU1\n", "b.cir:2: error: name the part's pins after the part"},
        {".tran 1u\n.bus q\n", "b.cir:2: error: .bus wants NAME[MSB:LSB] or NAME and its nets, most significant first"},
        {".tran 1u\n.bus q[64:0]\n", "b.cir:2: error: a bus has at most 64 nets"},
        {".tran 1u\n.bus q[999999:0]\n", "b.cir:2: error: a bus has at most 64 nets"},
        {".tran 1u\nXU1 s.velmo D[999999:0]=d\n", "b.cir:2: error: pins D[999999:0] are more than a script can have"},
        {".tran 1u\n.timescale 3ns\n", "b.cir:2: error: .timescale wants 1, 10 or 100 of ps, ns, us, ms, or 1s"},
        {".tran 1u\n.tdscale 0\n", "b.cir:2: error: .tdscale wants a positive number"},
        {".tran 1u\n.control XU1 DUTY 5 SOON\n", "b.cir:2: error: after the value comes AT TIME or nothing"},
        {".tran 1u\n.check\n", "b.cir:2: error: missing the kind of check (AT, DEFINED, NOCONFLICT, EDGES, LOG, NOLOG, MIN, MAX, CROSS, MEAS, PERIOD, FREQ, DUTY, WIDTH, DELAY, SETUP or HOLD)"},
        {".tran 1u\n.check noconflict\n", "b.cir:2: error: name the nets whose drivers must not fight"},
        {".tran 1u\n.check soon\n", "b.cir:2: error: unknown check 'soon'; a check is AT, DEFINED, NOCONFLICT, EDGES, LOG, NOLOG, MIN, MAX, CROSS, MEAS, PERIOD, FREQ, DUTY, WIDTH, DELAY, SETUP or HOLD"},
        {".tran 1u\n.check at 1n\n", "b.cir:2: error: say what to check, e.g. .check at 100n q=1"},
        {".tran 1u\n.check at 1n q\n", "b.cir:2: error: a check of values wants NET=VALUE, not 'q'"},
        {".tran 1u\n.check defined q from 5n to 1n\n", "b.cir:2: error: the window ends before it starts"},
        {".tran 1u\n.check edges clk rising\n", "b.cir:2: error: missing the number of edges"},
        {".tran 1u\n.check log \"x\" during 1n\n", "b.cir:2: error: after the log line comes AT, BEFORE or AFTER a time"},
        {".tran 1u\n.check max V(a) 1 to\n", "b.cir:2: error: missing the end of the window"},
        {".tran 1u\n.check cross V(a) 2.5\n", "b.cir:2: error: a crossing check wants AT T, the time it is due"},
        {".tran 1u\nR1 a b\n", "b.cir:2: error: R1 needs a value"},
        {".tran 1u\nV1 a b PULSE(0 1) SIN(0 1 1k)\n", "b.cir:2: error: V1: a source has one transient form"},
        {".tran 1u\n.check cross V(a) 1\n", "b.cir:2: error: a crossing check wants AT T, the time it is due"},
        {".tran 1e400\n", "b.cir:1: error: the stop time wants a number, not '1e400'"},
        {".tran NaN\n", "b.cir:1: error: the stop time wants a number, not 'NaN'"},
        {std::string(".tran 1u\n.level a\0 1\n", 18),
         "b.cir:2: error: a control character (\\x00) in the line; a bench file is plain text"},
        {".tran 1u\n+ .level a\x1b[2J 1\n",
         "b.cir:1: error: a control character (\\x1b) in the line; a bench file is plain text"},
        {".tran 1u\n.save i(vdd)\n", "b.cir:2: error: 'i(vdd)' is neither a net, a bus nor V(NODE) (no currents are kept)"},
        {".tran 1u\n.probe\n", "b.cir:2: error: name the nets, buses or V(NODE)s to show"},
    };
    for (const Case& c : cases) {
        // Adds the input text to a failure's output, as all cases share the same two checks.
        SCOPED_TRACE(c.text);
        // Both objects are new for each case, so a record or message left by one input cannot
        // satisfy the next.
        BenchFile bench;
        velmo::Diagnostic error;
        EXPECT_FALSE(parseBench("b.cir", c.text, bench, error));
        EXPECT_EQ(compilerLine(error), c.error);
    }
}

// .probe and SPICE's .save name nets, buses and V(NODE)s as the VCD does.
TEST(BenchParser, ProbesNameTheirSignalsAsTheWaveformsDo) {
    // Both spellings give a ProbeLine, in any case, and the comment after the semicolon adds no
    // signal.
    const auto probes = recordsOf<ProbeLine>(parsed(".tran 1u\n.save v(out) q ; the output\n.PROBE V(In) sum\n"));
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0].signals, (std::vector<std::string>{"analogue.out", "bench.q"}));
    // Only the V of V(NODE) is read without regard to case; the node keeps its own, so V(In)
    // becomes analogue.In. A bare name gets the bench. prefix whether it is a net or a bus.
    EXPECT_EQ(probes[1].signals, (std::vector<std::string>{"analogue.In", "bench.sum"}));
    EXPECT_EQ(probes[1].line, 3);
}

// A few bytes must not ask for gigabytes: ranges of pins written many
// times, and parts by the ten thousand, stop at the line that goes over.
TEST(BenchParser, LimitsKeepASmallFileSmall) {
    std::string manyPins = ".tran 1u\nXU1 s.velmo";
    // Each range is 65,536 pins wide, so 16 of them make exactly the 1,048,576 allowed and the
    // 17th goes over, at 1,114,112.
    for (int i = 0; i < 17; ++i) manyPins += " P" + std::to_string(i) + "[65535:0]=n" + std::to_string(i);
    std::string manyModes = ".tran 1u\n.opendrain XU1";
    // The same arithmetic for the mode lines. Here one range is repeated, which shows that the
    // limit counts the pins named and not the different ones.
    for (int i = 0; i < 17; ++i) manyModes += " Q[65535:0]";
    std::string manyParts = ".tran 1u\n";
    for (int i = 0; i <= 10000; ++i) manyParts += "XU" + std::to_string(i) + " s.velmo A=a\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {manyPins + "\n", "b.cir:2: error: a bench connects at most 1,048,576 pins in all"},
        {manyModes + "\n", "b.cir:2: error: a bench names at most 1,048,576 pins in .opendrain and .opensource"},
        {manyParts, "b.cir:10002: error: a bench places at most 10,000 parts"},
    };
    for (const auto& [text, message] : cases) {
        // Traces the expected message rather than the input, which for the parts case runs to more
        // than ten thousand lines.
        SCOPED_TRACE(message);
        BenchFile bench;
        velmo::Diagnostic error;
        EXPECT_FALSE(parseBench("b.cir", text, bench, error));
        EXPECT_EQ(compilerLine(error), message);
    }
}

// The reader's mistake is data: an editor takes the file, the line and the
// code from the fields, and the text is the message alone.
TEST(BenchParser, ReportsAMistakeAsADiagnostic) {
    BenchFile bench;
    velmo::Diagnostic error;
    EXPECT_FALSE(parseBench("dir/b.cir", ".tran 1u\n\n.clock clk 1p\n", bench, error));
    EXPECT_EQ(error.file, "dir/b.cir");
    EXPECT_EQ(error.line, 3);
    EXPECT_EQ(error.code, "bad-bench-line");
    // File and line are not repeated in the text; compilerLine() puts them in front when it prints
    // the diagnostic.
    EXPECT_EQ(error.text, "the clock period must be at least 2ps");
    EXPECT_FALSE(parseBench("dir/b.cir", "XU1 s.velmo\n", bench, error));
    // -1 stands for no line, since a missing .tran belongs to the file as a whole.
    EXPECT_EQ(error.line, -1);
}

// Files that are no text: a folder, and a device that never ends.
TEST(BenchParser, RefusesFilesThatAreNoText) {
    BenchFile bench;
    velmo::Diagnostic error;
    // Opening a folder can succeed on Linux and only reading it fail, so the reason at the end of
    // the message is the system's own text for that error.
    EXPECT_FALSE(readBench("/tmp", bench, error));
    EXPECT_EQ(compilerLine(error), "/tmp: error: cannot read the bench: Is a directory");
    // The device reports no useful size and never reaches an end, so the limit has to act on the
    // bytes read; a reader that waited for the end of the file would not return.
    EXPECT_FALSE(readBench("/dev/zero", bench, error));
    EXPECT_EQ(compilerLine(error), "/dev/zero: error: cannot read the bench: larger than 16 MiB");
}

TEST(BenchParser, KnowsABenchByItsName) {
    // The extension decides, in either case of letters; the file need not exist.
    for (const char* p : {"a.cir", "dir/A.CIR", "b.sp", "c.spice", "d.bench"}) EXPECT_TRUE(isBenchPath(p)) << p;
    // The near misses: a name without a dot, an extension that belongs to the folder, and one that
    // merely begins with .cir.
    for (const char* p : {"a.velmo", "cir", "dir.cir/a", "a.circuit"}) EXPECT_FALSE(isBenchPath(p)) << p;
}

}  // namespace
