/*
 * Reads a .step line into the list of values to sweep, and runs the bench once per value. readStep
 * works out every value up front, so runSteps only needs an index into the list. Each run reads
 * the bench file afresh with its own value and writes to its own text buffer. The buffers are
 * printed after all runs have ended, so the output order does not depend on which run finishes
 * first.
 */
#include "testbench/lines/step_lines.h"

#include "testbench/file/line_kinds.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

#if defined(_GLIBCXX_HAS_GTHREADS) || !defined(__GLIBCXX__)
#include <atomic>
#include <thread>
// With libstdc++ the threads are used only where it was built with thread support; without them
// the points run one after another.
#define VELMO_STEPS_IN_PARALLEL 1
#endif

#include "testbench/analogue/spice_value.h"
#include "testbench/report/output_paths.h"

namespace velmo::testbench {

namespace {

std::string lowerText(std::string text) {
    // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool spiceNumber(BenchLine& line, double& value, const char* what) {
    std::string text, why;
    if (!line.word(text, what)) return false;
    if (!analogue::parseSpiceValue(text, value, why)) return line.fail(std::string(what) + ": " + why);
    return true;
}

// FILE.vcd -> FILE.stepK.vcd
std::string stepPath(const std::string& path, size_t k) { return pathBeside(path, "step" + std::to_string(k + 1)); }

}  // namespace

// Tries the scales from the largest down and takes the first the value reaches: 4700 gives "4.7k".
// The small slack lets a value a rounding error below 1e-9 print as "1n", not "1000p". Zero,
// values that are not finite and those under 1e-15 print without a suffix.
std::string engineeringText(double value) {
    static const std::pair<double, const char*> scales[] = {{1e12, "t"}, {1e9, "g"}, {1e6, "meg"}, {1e3, "k"},
                                                            {1, ""},     {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"},
                                                            {1e-12, "p"}, {1e-15, "f"}};
    char text[48];
    if (value != 0 && std::isfinite(value))
        for (const auto& [scale, suffix] : scales)
            if (std::fabs(value) >= scale * (1 - 1e-12)) {
                std::snprintf(text, sizeof text, "%.6g%s", value / scale, suffix);
                return text;
            }
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

bool readStep(BenchLine& line, BenchFile& bench) {
    // A sweep line of 0 means no .step yet; a bench takes only one.
    if (bench.sweep.line != 0) return line.fail(".step is already given on " + bench.lineWords(bench.sweep.line));
    StepLine s;
    s.line = line.lineNumber();
    std::string word;
    if (!line.word(word, "PARAM, LIST, DEC or OCT and the parameter")) return false;
    enum class Spacing { Linear, Decade, Octave } spacing = Spacing::Linear;
    if (lowerText(word) == "dec" || lowerText(word) == "oct") {
        spacing = lowerText(word) == "dec" ? Spacing::Decade : Spacing::Octave;
        if (!line.word(word, "the parameter")) return false;
    }
    if (lowerText(word) == "param" && !line.word(word, "the parameter")) return false;
    s.name = lowerText(word);
    s.written = word;
    // A dot makes it PART.PROPERTY: "xu1.tpd" looks up the part "xu1". Only the part is checked
    // here, not whether it has the property.
    if (const size_t dot = s.name.find('.'); dot != std::string::npos) {
        if (dot == 0 || dot + 1 == s.name.size() || bench.partLines.count(s.name.substr(0, dot)) == 0)
            return line.fail(".step " + word + ": PART.PROPERTY names a part placed before the .step line, e.g. "
                             ".step XU1.TPD list 10n 20n");
    } else if (bench.parameters.count(s.name) == 0) {
        return line.fail(".step sweeps a .param or a part's PART.PROPERTY, and no .param before it defines " + word);
    }
    if (!line.atEnd() && line.peek().is("list")) {
        if (spacing != Spacing::Linear) return line.fail("a LIST is neither DEC nor OCT");
        line.take();
        while (!line.atEnd()) {
            double v = 0;
            if (!spiceNumber(line, v, "a value of the list")) return false;
            s.values.push_back(v);
        }
        if (s.values.empty()) return line.fail("LIST wants its values");
    } else {
        double start = 0, stop = 0, by = 0;
        if (!spiceNumber(line, start, "the start") || !spiceNumber(line, stop, "the stop") ||
            !spiceNumber(line, by, spacing == Spacing::Linear ? "the increment" : "the points per decade or octave"))
            return false;
        if (!line.endOfLine()) return false;
        if (spacing == Spacing::Linear) {
            // by == 0 is tested first, since the next test divides by it. A falling sweep needs a
            // negative increment: 10 to 0 by -5 gives 10, 5, 0.
            if (by == 0 || (stop - start) / by < 0) return line.fail("the increment does not lead from the start to the stop");
            // The slack keeps the last point when the division rounds down: 0.3 / 0.1 comes out
            // just under 3, and floor alone would lose the point at 0.3.
            const double count = std::floor((stop - start) / by * (1 + 1e-12)) + 1;
            // Compared as a double and before the loop, so a vast count is refused without filling
            // the list.
            if (count > static_cast<double>(kMaxStepPoints))
                return line.fail(".step makes " + engineeringText(count) + " points; at most 1000");
            // Each value is worked out from the start, so rounding errors do not add up along the
            // sweep.
            for (double k = 0; k < count; ++k) s.values.push_back(start + k * by);
        } else {
            if (start <= 0 || stop < start || by < 1 || by != std::floor(by))
                return line.fail("DEC and OCT want 0 < START <= STOP and a whole number of points from 1");
            const double ratio = spacing == Spacing::Decade ? 10 : 2;
            // Decades or octaves spanned, times the points in each, plus the start: DEC from 1 to
            // 100 with 2 points gives 5 values, about 1, 3.16, 10, 31.6 and 100.
            const double count = std::floor(std::log(stop / start) / std::log(ratio) * by * (1 + 1e-12)) + 1;
            if (count > static_cast<double>(kMaxStepPoints))
                return line.fail(".step makes " + engineeringText(count) + " points; at most 1000");
            for (double k = 0; k < count; ++k) s.values.push_back(start * std::pow(ratio, k / by));
        }
    }
    // This is the limit for LIST; the spaced forms have been checked above.
    if (s.values.size() > kMaxStepPoints)
        return line.fail(".step makes " + std::to_string(s.values.size()) + " points; at most 1000");
    bench.sweep = std::move(s);
    return true;
}

BenchOutcome runSteps(const BenchFile& bench, const std::map<std::string, double>& overrides,
                      const ModelLibrary& library, const BenchOptions& options, std::ostream& out, unsigned jobs) {
    const StepLine& step = bench.sweep;
    struct Point {
        std::string output;
        BenchOutcome outcome;
    };
    // Sized before any thread starts, so each run writes to its own slot and the slots never move.
    std::vector<Point> points(step.values.size());
    const auto run = [&](size_t k) {
        std::map<std::string, double> set = overrides;
        // Set after the overrides are copied, so the point's value wins over an override of the
        // same name.
        set[step.name] = step.values[k];
        std::ostringstream text;
        BenchFile point;
        Diagnostic error;
        // A point that cannot be read keeps the error as its text and does not stop the others.
        if (!readBench(bench.path, point, error, set)) {
            text << compilerLine(error) << '\n';
            points[k].outcome.status = BenchOutcome::Status::SetupError;
        } else {
            point.notes.clear();   // printed once, before the points
            BenchOptions o = options;
            o.report = nullptr;   // the report draws one run
            o.progress = false;
            // Each point gets its own file, as runs going on at once would otherwise write to the
            // same one.
            if (!options.vcdPath.empty()) o.vcdPath = stepPath(options.vcdPath, k);
            if (!options.csvPath.empty()) o.csvPath = stepPath(options.csvPath, k);
            points[k].outcome = runBench(point, library, o, text);
        }
        points[k].output = text.str();
    };
#if defined(VELMO_STEPS_IN_PARALLEL)
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
    // No more threads than points: 8 jobs for 3 points start 3.
    const unsigned n = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(points.size())));
    for (unsigned w = 0; w < n; ++w)
        workers.emplace_back([&] {
            // Each worker takes the next free index until they run out, so one slow point does not
            // hold up the rest.
            for (size_t k; (k = next++) < points.size();) run(k);
        });
    // The results may be read only after every worker has joined.
    for (std::thread& t : workers) t.join();
#else
    (void)jobs;
    for (size_t k = 0; k < points.size(); ++k) run(k);
#endif
    // Each point's lines behind its value, its closing line left out: the
    // bench's closing line counts every point's checks.
    BenchOutcome total;
    for (const Diagnostic& note : bench.notes) out << compilerLine(note) << '\n';
    for (size_t k = 0; k < points.size(); ++k) {
        const std::string prefix = "step " + step.written + "=" + engineeringText(step.values[k]) + ": ";
        std::istringstream lines(points[k].output);
        std::vector<std::string> all;
        for (std::string line; std::getline(lines, line);) all.push_back(line);
        const BenchOutcome& o = points[k].outcome;
        // A point that ended in a setup error has no closing line to drop, so all its lines are
        // printed.
        const bool closed = o.status != BenchOutcome::Status::SetupError && !all.empty();
        for (size_t i = 0; i + (closed ? 1 : 0) < all.size(); ++i) out << prefix << all[i] << '\n';
        total.passed += o.passed;
        total.failed += o.failed;
        total.partErrors += o.partErrors;
        for (CheckResult c : o.checks) {
            c.what = prefix + c.what;
            total.checks.push_back(std::move(c));
        }
        for (MeasureValue m : o.measures) {
            m.point = prefix;
            total.measures.push_back(std::move(m));
        }
        for (Diagnostic d : o.problems) {
            d.text = prefix + d.text;
            total.problems.push_back(std::move(d));
        }
        // The highest status wins, so the order of Status's values decides what the whole sweep
        // reports.
        total.status = std::max(total.status, o.status);
    }
    // Part errors count as failures here: 1 failed check and 2 part errors print "3 failed".
    out << total.passed << " passed, " << total.failed + total.partErrors << " failed\n";
    return total;
}

const LineKind stepLine = {".step", ".step [DEC|OCT] [PARAM] NAME|PART.PROPERTY LIST V... / START STOP INCREMENT|POINTS",
                           "One run of the bench per value of a .param or of a part's property.", readStep};

}  // namespace velmo::testbench
