/*
 * Draws a bench run's waveforms as SVG text, written to the stream as it is worked out. The rows
 * are laid out first, because the opening tag needs the total height and both the traces and the
 * check marks are placed by the rows' top edges. Times in picoseconds are scaled to pixels, and
 * each track is thinned to pixel columns, so the size of a trace is bounded by the width and not
 * by the number of changes. What is written later paints over what came before: grid, log dots,
 * traces, then check marks. Names and messages pass through markupEscaped on their way out.
 */
#include "testbench/report/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace velmo::testbench::report {

namespace {

// All in pixels. The names' column is at the left; the time axis and the log strip are at the top,
// so the first signal row starts at y = 22 + 14 = 36.
constexpr int kNameWidth = 190;
constexpr int kAxisHeight = 22;
constexpr int kLogHeight = 14;
// Row heights for a one-bit signal, a vector and a real signal.
constexpr int kBitRow = 22, kBusRow = 24, kRealRow = 64;

// The report's colours (page.css), written into the file so that it looks
// the same wherever it is shown.
const char* const kStyle =
    "text{font:11px monospace;fill:#1f2328}.name{font-weight:600}.value{fill:#59636e}"
    ".grid{stroke:#eef1f4}.axis{stroke:#d1d9e0}.trace{stroke:#0550ae;fill:none;stroke-width:1.3}"
    ".busy{fill:#8fb8e8}.undefined{fill:#cf222e;opacity:.35}.floating{stroke:#bf8700;stroke-dasharray:3 2}"
    ".bus{fill:#eaf2fc;stroke:#0550ae}.pass{stroke:#1a7f37;fill:#1a7f37}.fail{stroke:#cf222e;fill:#cf222e}"
    ".window{opacity:.1;stroke:none}.verdict{fill:#cf222e;stroke:none;font-weight:600}.log{fill:#8250df}";

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// Adds a point to an SVG path: a move to the first, a line to each next.
void pathTo(std::string& path, double x, double y) {
    char text[64];
    // An empty path is the sign that no point has been added yet, so each new trace must start
    // from an empty string.
    std::snprintf(text, sizeof text, "%s%.1f,%.1f", path.empty() ? "M" : "L", x, y);
    path += text;
}

// A time as velmo writes it, with six significant digits at most.
std::string timeText(double ps) {
    static const std::pair<double, const char*> units[] = {{1e12, "s"}, {1e9, "ms"}, {1e6, "us"}, {1e3, "ns"}};
    // Zero reaches none of the units and would otherwise come out as 0ps.
    if (ps == 0) return "0s";
    char text[32];
    // The units run from large to small, so the first one the time reaches wins: 1500 gives 1.5ns,
    // and 250 falls through to 250ps.
    for (const auto& [size, unit] : units)
        if (std::fabs(ps) >= size) {
            std::snprintf(text, sizeof text, "%.6g%s", ps / size, unit);
            return text;
        }
    std::snprintf(text, sizeof text, "%.0fps", ps);
    return text;
}

// A vector's bits as a number in the signal's radix; its bits when any is
// x or z, or when it is wider than 64.
std::string vectorText(const std::string& bits, const std::string& radix) {
    // The 0b prefix keeps raw bits from being taken for a decimal number. More than 64 bits would
    // not fit the uint64_t below.
    if (bits.find_first_not_of("01") != std::string::npos || bits.size() > 64 || radix == "b") return "0b" + bits;
    uint64_t n = 0;
    // The first character is the most significant bit: 1010 goes 1, 2, 5, 10, which is written 0xA
    // in radix h and 10 in any radix but h and b.
    for (char b : bits) n = n << 1 | static_cast<uint64_t>(b == '1');
    char text[32];
    std::snprintf(text, sizeof text, radix == "h" ? "0x%llX" : "%llu", static_cast<unsigned long long>(n));
    return text;
}

// A stretch of a digital row. x0 and x1 are pixel columns counted from the left edge of the
// waveform area, not times. The value points into the track's own strings, so the track must
// outlive the runs and stay unchanged.
struct Run {
    double x0, x1;
    const std::string* value;   // nullptr where the signal has none yet
    bool busy;
};

// The columns of a digital row, as page.js's runsOf: runs of one value,
// a single change where it is, busy runs where a column holds more.
std::vector<Run> runsOf(const WaveTrack& t, double t0, double t1, int width) {
    // With t0 = 0, t1 = 100 and width 10, a column is 10 long. A lone change at 25 ends the run at
    // 2.5; changes at 41 and 47 then give a plain run 2.5 to 4 and a busy one 4 to 5.
    const double dt = (t1 - t0) / width;
    std::vector<Run> runs;
    size_t i = 0;
    const std::string* v = t.hasBefore ? &t.before : nullptr;
    double start = 0;
    for (int col = 0; col < width && i < t.times.size(); ++col) {
        const double end = t0 + (col + 1) * dt;
        // A column without a change adds nothing; the run that is open simply goes on through it.
        if (static_cast<double>(t.times[i]) >= end) continue;
        uint64_t changes = 0;
        const double at = static_cast<double>(t.times[i]);
        // If the column turns out busy, v must still be the value from before it, as the plain run
        // closed below needs that one; the newest value is kept apart in last.
        const std::string* last = v;
        for (; i < t.times.size() && static_cast<double>(t.times[i]) < end; ++i) {
            // One entry of the track may stand for several changes, so the counts are added up and
            // not the entries.
            changes += t.counts[i];
            last = &t.values[i];
        }
        if (changes == 1) {
            // A lone change keeps its place inside the column instead of being moved to a column
            // edge.
            const double x = (at - t0) / dt;
            runs.push_back({start, x, v, false});
            start = x;
        } else {
            // Closes the plain run up to this column. When the column before was busy, start
            // equals col and there is nothing to close.
            if (col > start) runs.push_back({start, static_cast<double>(col), v, false});
            // Neighbouring busy columns grow into one run. If a plain run was just pushed, the
            // last run is not busy and a new one begins.
            if (!runs.empty() && runs.back().busy && runs.back().x1 == col) runs.back().x1 = col + 1;
            else runs.push_back({static_cast<double>(col), static_cast<double>(col + 1), last, true});
            start = col + 1;
        }
        v = last;
    }
    // The last value holds to the right edge. A track without changes gives this one run, with a
    // null value if nothing came before it either.
    runs.push_back({start, static_cast<double>(width), v, false});
    return runs;
}

class Plot {
public:
    // A width of 1000 leaves 1000 - 190 - 8 = 802 pixels for the waveforms, and they get at least
    // 200 however small the request. The end time is at least 1 ps, since x divides by it and axis
    // takes its logarithm.
    Plot(std::ostream& out, const BenchReport& bench, int width)
        : out_(out), bench_(bench), width_(std::max(200, width - kNameWidth - 8)),
          t1_(static_cast<double>(std::max<int64_t>(bench.stop, 1))) {}

    // To be called once per object, because it appends the row tops to top_. They must be complete
    // before row and checks read them.
    void draw() {
        int height = kAxisHeight + kLogHeight;
        for (const WaveSignal& s : bench_.waves.signals) {
            top_.push_back(height);
            height += rowHeight(s);
        }
        out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kNameWidth + width_ << "\" height=\""
             << height + 2 << "\">\n<style>" << kStyle << "</style>\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
        axis(height);
        log();
        for (size_t i = 0; i < bench_.waves.signals.size(); ++i) row(i);
        // Last, so that the check marks lie over the traces.
        checks(height);
        out_ << "</svg>\n";
    }

private:
    static int rowHeight(const WaveSignal& s) { return s.real ? kRealRow : s.width > 1 ? kBusRow : kBitRow; }
    // Maps a time to a pixel of the whole picture, names' column included: 0 is at 190 and the end
    // time at the right edge.
    double x(double t) const { return kNameWidth + t / t1_ * width_; }

    void axis(int height) {
        // The time that 100 pixels cover, which is the least distance between two grid lines. The
        // step is the first of 1, 2, 5 or 10 times a power of ten that is not smaller. For 1000000
        // ps on 802 pixels raw is 125000, so the step is 200000 and the lines are 200ns apart.
        const double raw = t1_ / std::max(1, width_ / 100);
        const double mag = std::pow(10, std::floor(std::log10(raw)));
        // Stands when even 5 times the power of ten is too small, as for a raw of 700, which gives
        // 1000.
        double step = 10 * mag;
        for (double m : {1.0, 2.0, 5.0})
            if (m * mag >= raw) {
                step = m * mag;
                break;
            }
        for (double t = 0; t <= t1_; t += step) {
            out_ << "<line class=\"grid\" x1=\"" << num(x(t)) << "\" x2=\"" << num(x(t)) << "\" y1=\"" << kAxisHeight - 4
                 << "\" y2=\"" << height << "\"/><text x=\"" << num(x(t) + 2) << "\" y=\"" << kAxisHeight - 8 << "\">"
                 << timeText(t) << "</text>\n";
        }
        out_ << "<line class=\"axis\" x1=\"" << kNameWidth << "\" x2=\"" << kNameWidth + width_ << "\" y1=\""
             << kAxisHeight << "\" y2=\"" << kAxisHeight << "\"/>\n";
    }

    void log() {
        out_ << "<text class=\"name\" x=\"4\" y=\"" << kAxisHeight + kLogHeight - 3 << "\">log</text>\n";
        // Each log line is a dot at its time in the log strip; its text is in the title element,
        // which browsers show as a tooltip.
        for (const LogMark& l : bench_.log)
            out_ << "<circle class=\"log\" cx=\"" << num(x(static_cast<double>(l.time))) << "\" cy=\""
                 << kAxisHeight + kLogHeight / 2 << "\" r=\"3.5\"><title>" << markupEscaped(timeText(static_cast<double>(l.time)))
                 << ": " << markupEscaped(l.source) << ": " << markupEscaped(l.text) << "</title></circle>\n";
    }

    // Draws the signal's name, the line below its row and its trace. The index is the signal's
    // place in the waves, and top_ and the bench's radix list go by the same index.
    void row(size_t i) {
        const WaveSignal& s = bench_.waves.signals[i];
        const int y = top_[i], h = rowHeight(s);
        // Three pixels are left free above and below, so traces of neighbouring rows do not touch.
        // In SVG y grows downwards, so top is the smaller number.
        const double top = y + 3, bottom = y + h - 3, mid = (top + bottom) / 2;
        const std::string label = s.scope == "bench" ? s.name : s.scope == "analogue" ? "V(" + s.name + ")" : s.scope + "." + s.name;
        out_ << "<text class=\"name\" x=\"4\" y=\"" << y + std::min(h / 2 + 4, 15) << "\">" << markupEscaped(label)
             << "</text><line class=\"grid\" x1=\"" << kNameWidth << "\" x2=\"" << kNameWidth + width_ << "\" y1=\""
             << y + h << "\" y2=\"" << y + h << "\"/>\n";
        // The name stays in the picture even when there is nothing to draw beside it.
        if (s.tracks.empty()) return;
        const WaveTrack& t = s.tracks[0];
        if (s.real) {
            analogue(t, top, bottom);
            return;
        }
        // A signal beyond the end of the radix list is shown in decimal.
        const std::string radix = i < bench_.radix.size() ? bench_.radix[i] : "d";
        std::string path;
        for (const Run& r : runsOf(t, 0, t1_, width_)) {
            const double x0 = kNameWidth + r.x0, x1 = kNameWidth + r.x1;
            // A change at time 0 leaves a run of no width in front of it, which has nothing to
            // show.
            if (x1 <= x0 && !r.busy) continue;
            if (r.busy) {
                // At least one pixel wide, so that a short run does not vanish.
                out_ << "<rect class=\"busy\" x=\"" << num(x0) << "\" y=\"" << top << "\" width=\""
                     << num(std::max(1.0, x1 - x0)) << "\" height=\"" << bottom - top << "\"/>\n";
                continue;
            }
            // Before the signal's first value the row is left blank.
            if (r.value == nullptr) continue;
            const std::string& v = *r.value;
            // Only a value that is x in every bit is drawn as undefined, and below only one that
            // is all z as floating. A vector with a mix, such as 1x0z, is drawn as a bus with its
            // bits as text.
            if (v.find_first_not_of('x') == std::string::npos) {
                out_ << "<rect class=\"undefined\" x=\"" << num(x0) << "\" y=\"" << top << "\" width=\""
                     << num(std::max(1.0, x1 - x0)) << "\" height=\"" << bottom - top << "\"/>\n";
            } else if (v.find_first_not_of('z') == std::string::npos) {
                out_ << "<line class=\"floating\" x1=\"" << num(x0) << "\" x2=\"" << num(x1) << "\" y1=\"" << mid
                     << "\" y2=\"" << mid << "\"/>\n";
            } else if (s.width > 1) {
                // The slanted ends of the bus shape take 3 pixels each, or half the run when it is
                // narrower than 6, where the shape becomes a diamond.
                const double e = std::min(3.0, (x1 - x0) / 2);
                out_ << "<path class=\"bus\" d=\"M" << num(x0) << ',' << mid << 'L' << num(x0 + e) << ',' << top << 'L'
                     << num(x1 - e) << ',' << top << 'L' << num(x1) << ',' << mid << 'L' << num(x1 - e) << ',' << bottom
                     << 'L' << num(x0 + e) << ',' << bottom << "Z\"/>\n";
                const std::string text = vectorText(v, radix);
                // Reckons 7 pixels a character and 6 to spare: 0xA needs more than 27 pixels. A
                // narrower run goes without its text.
                if (x1 - x0 > static_cast<double>(text.size()) * 7 + 6)
                    out_ << "<text x=\"" << num(x0 + 4) << "\" y=\"" << mid + 4 << "\">" << text << "</text>\n";
            } else {
                // Values of only x or only z were dealt with above. Each run adds two points at
                // its level, and where the next run starts at the same x the step between them is
                // the vertical edge.
                const double level = v == "1" ? top : bottom;
                pathTo(path, x0, level);
                pathTo(path, x1, level);
            }
        }
        if (!path.empty()) out_ << "<path class=\"trace\" d=\"" << path << "\"/>\n";
    }

    // Points as page.js's pointsOf: each change where it is when its column
    // holds one, the column's least and greatest value when it holds more.
    void analogue(const WaveTrack& t, double top, double bottom) {
        // The scale covers the whole track, the value before it included. The infinities give way
        // to the first real value.
        double lo = t.hasBefore ? t.realBefore : INFINITY, hi = t.hasBefore ? t.realBefore : -INFINITY;
        for (size_t i = 0; i < t.low.size(); ++i) {
            lo = std::min(lo, t.low[i]);
            hi = std::max(hi, t.high[i]);
        }
        // Still infinite means the track holds no value at all; 0 to 1 then serves as the scale.
        if (!std::isfinite(lo)) lo = 0, hi = 1;
        // A flat signal would make y divide by zero. A constant 3.3 gets the range 2.8 to 3.8, and
        // 2.72 to 3.88 with the padding.
        if (hi - lo < 1e-12) lo -= 0.5, hi += 0.5;
        const double pad = (hi - lo) * 0.08;
        lo -= pad;
        hi += pad;
        // Turns the value upside down for SVG: lo lands on bottom and hi on top.
        const auto y = [&](double v) { return bottom - (v - lo) / (hi - lo) * (bottom - top); };
        char range[64];
        // The two labels give the ends of the scale, padding included, and not the signal's own
        // extremes.
        std::snprintf(range, sizeof range, "%.4g", hi);
        out_ << "<text class=\"value\" text-anchor=\"end\" x=\"" << kNameWidth - 4 << "\" y=\"" << top + 9 << "\">" << range
             << "</text>";
        std::snprintf(range, sizeof range, "%.4g", lo);
        out_ << "<text class=\"value\" text-anchor=\"end\" x=\"" << kNameWidth - 4 << "\" y=\"" << bottom << "\">" << range
             << "</text>\n";
        const double dt = t1_ / width_;
        std::string path;
        const auto point = [&](double px, double v) { pathTo(path, kNameWidth + px, y(v)); };
        // Without an earlier value the trace begins at the first change and not at the left edge.
        bool any = t.hasBefore;
        double v = t.realBefore;
        if (any) point(0, v);
        size_t i = 0;
        for (int col = 0; col < width_ && i < t.times.size(); ++col) {
            const double end = (col + 1) * dt;
            if (static_cast<double>(t.times[i]) >= end) continue;
            const size_t first = i;
            double l = INFINITY, h = -INFINITY;
            for (; i < t.times.size() && static_cast<double>(t.times[i]) < end; ++i) {
                l = std::min(l, t.low[i]);
                h = std::max(h, t.high[i]);
            }
            // One entry may stand for many changes, so the count has to be 1 as well before its
            // time and value are taken as exact.
            if (i - first == 1 && t.counts[first] == 1) {
                point(static_cast<double>(t.times[first]) / dt, t.last[first]);
            } else {
                // The stroke from least to greatest keeps a spike visible that is narrower than a
                // pixel. The third point, half a column on, brings the trace back to the value the
                // column ended with.
                point(col, l);
                point(col, h);
                point(col + 0.5, t.last[i - 1]);
            }
            v = t.last[i - 1];
            any = true;
        }
        // The signal keeps its last value to the right edge.
        if (any) point(width_, v);
        if (!path.empty()) out_ << "<path class=\"trace\" d=\"" << path << "\"/>\n";
    }

    void checks(int height) {
        for (const CheckMark& c : bench_.checks) {
            // A check with a negative start has no place on the time axis.
            if (c.from < 0) continue;
            const char* cls = c.passed ? "pass" : "fail";
            std::vector<std::pair<int, int>> spans;
            for (const std::string& name : c.signals)
                for (size_t i = 0; i < bench_.waves.signals.size(); ++i) {
                    const WaveSignal& s = bench_.waves.signals[i];
                    // Names are matched as scope.name, so a bench net has to be given with its
                    // bench scope, unlike the label in its row. One check can mark several rows.
                    if (s.scope + "." + s.name == name) spans.emplace_back(top_[i], top_[i] + rowHeight(s));
                }
            // A check that names no signal shown here is marked across all the rows.
            if (spans.empty()) spans.emplace_back(kAxisHeight, height);
            const double x0 = x(static_cast<double>(c.from));
            // A check without a file of its own is told by the bench's path.
            out_ << "<g class=\"" << cls << "\"><title>" << markupEscaped(c.file.empty() ? bench_.path : c.file) << ':' << c.line << ": "
                 << (c.passed ? "pass: " + markupEscaped(c.what)
                              : "FAIL: " + markupEscaped(c.what) + ": expected " + markupEscaped(c.expected) + ", got " + markupEscaped(c.actual))
                 << "</title>";
            // A check over a span of time gets a shaded window, at least a pixel wide; one at a
            // single instant gets only the line at x0.
            if (c.to > c.from) {
                const double x1 = x(static_cast<double>(c.to));
                for (const auto& [y0, y1] : spans)
                    out_ << "<rect class=\"window " << cls << "\" x=\"" << num(x0) << "\" y=\"" << y0 << "\" width=\""
                         << num(std::max(1.0, x1 - x0)) << "\" height=\"" << y1 - y0 << "\"/>";
            }
            for (const auto& [y0, y1] : spans)
                out_ << "<line stroke-width=\"2\" x1=\"" << num(x0) << "\" x2=\"" << num(x0) << "\" y1=\"" << y0 << "\" y2=\""
                     << y1 << "\"/>";
            // A small triangle on the axis, its tip pointing down at the check's time.
            out_ << "<path d=\"M" << num(x0 - 5) << ',' << kAxisHeight - 1 << 'L' << num(x0 + 5) << ',' << kAxisHeight - 1
                 << 'L' << num(x0) << ',' << kAxisHeight + 7 << "Z\"/>";
            // A failed check also has its verdict written in the log strip, to be read without a
            // tooltip.
            if (!c.passed)
                out_ << "<text class=\"verdict\" x=\"" << num(x0 + 7) << "\" y=\"" << kAxisHeight + kLogHeight - 3
                     << "\">expected " << markupEscaped(c.expected) << ", got " << markupEscaped(c.actual) << "</text>";
            out_ << "</g>\n";
        }
    }

    std::ostream& out_;
    const BenchReport& bench_;
    int width_;
    double t1_;
    // The top edge of each signal's row, in the order of the signals; filled by draw.
    std::vector<int> top_;
};

}  // namespace

// A fresh Plot for each call, as one object draws only once.
void writeSvgPlot(std::ostream& out, const BenchReport& bench, int width) { Plot(out, bench, width).draw(); }

}  // namespace velmo::testbench::report
