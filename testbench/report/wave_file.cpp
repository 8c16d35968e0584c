/*
 * Reads a VCD stream into signals, each with one track of changes for every window of time asked
 * for. The definitions come first and give a table from VCD code to signals; each value change
 * after them goes to all tracks of the signals under its code. A track gathers changes that lie
 * close together into buckets, so its size follows the window's columns and not the length of the
 * run. On failure the reason is in error, and the output may be partly filled.
 */
#include "testbench/report/wave_file.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <unordered_map>

namespace velmo::testbench::report {

namespace {

// Reads whitespace-separated words, as every VCD keyword and value is one.
class Words {
public:
    explicit Words(std::istream& in) : in_(in) {}
    bool next(std::string& word) { return static_cast<bool>(in_ >> word); }
    // The words up to and including "$end".
    bool untilEnd(std::vector<std::string>& words) {
        words.clear();
        std::string w;
        while (next(w)) {
            if (w == "$end") return true;
            words.push_back(w);
        }
        // The stream ended inside the block.
        return false;
    }

private:
    std::istream& in_;
};

bool parseTimescale(const std::vector<std::string>& words, int64_t& ps) {
    std::string text;
    // Joined without blanks, so that 1 ns and 1ns read the same.
    for (const std::string& w : words) text += w;
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return false;
    const int64_t count = std::atoll(text.substr(0, digits).c_str());
    const std::string unit = text.substr(digits);
    static const std::pair<const char*, int64_t> units[] = {
        {"ps", 1}, {"ns", 1000}, {"us", 1000000}, {"ms", 1000000000}, {"s", 1000000000000}};
    for (const auto& [name, size] : units)
        if (unit == name) {
            ps = count * size;
            // The only counts a VCD timescale may have.
            return count == 1 || count == 10 || count == 100;
        }
    return false;   // fs is finer than the bench's picosecond
}

// Where a change at `time` goes in a track: before its window, after it,
// into the last bucket (within a quantum of that bucket's start), or into
// a new one, which is counted here.
enum class Bucket { Before, After, Last, New };
// A New bucket gets its time and count here, but its value is left to the caller, who must add one
// to keep the track's lists equally long.
Bucket bucketOf(WaveTrack& t, int64_t time) {
    if (time < t.from) {
        t.hasBefore = true;
        return Bucket::Before;
    }
    if (time > t.to) return Bucket::After;
    // Measured from the bucket's first change, not its latest, so steady activity still opens new
    // buckets. With a quantum of 100, changes at 50 and 120 share a bucket and one at 160 starts
    // the next.
    if (!t.times.empty() && time - t.times.back() < t.quantum) {
        ++t.counts.back();
        return Bucket::Last;
    }
    t.times.push_back(time);
    t.counts.push_back(1);
    return Bucket::New;
}

void addDigital(WaveTrack& t, int64_t time, const std::string& value) {
    switch (bucketOf(t, time)) {
    // Each earlier change replaces the one before, which leaves the value the window opens with.
    case Bucket::Before: t.before = value; break;
    case Bucket::After: break;
    case Bucket::Last: t.values.back() = value; break;
    case Bucket::New: t.values.push_back(value); break;
    }
}

void addReal(WaveTrack& t, int64_t time, double value) {
    switch (bucketOf(t, time)) {
    case Bucket::Before: t.realBefore = value; break;
    case Bucket::After: break;
    case Bucket::Last:
        t.last.back() = value;
        // The extremes are kept beside the last value, so a short spike inside a bucket is not
        // lost.
        t.low.back() = std::min(t.low.back(), value);
        t.high.back() = std::max(t.high.back(), value);
        break;
    case Bucket::New:
        t.last.push_back(value);
        t.low.push_back(value);
        t.high.push_back(value);
        break;
    }
}

}  // namespace

bool readWaveFile(std::istream& in, const std::vector<std::string>& wanted, const std::vector<WaveWindow>& windows,
                  WaveFile& out, std::string& error) {
    Words words(in);
    std::vector<std::string> args;
    std::vector<std::string> scopes;
    // The VCD's short codes, each to the signals it names (one code may
    // stand for several signals).
    std::unordered_map<std::string, std::vector<size_t>> byCode;
    std::string w;
    bool definitions = true;
    int64_t now = 0;
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    while (definitions && words.next(w)) {
        if (w == "$timescale") {
            if (!words.untilEnd(args) || !parseTimescale(args, out.timescale)) return fail("a $timescale the report cannot read");
        } else if (w == "$scope") {
            if (!words.untilEnd(args) || args.size() < 2) return fail("a $scope without a name");
            scopes.push_back(args[1]);
        } else if (w == "$upscope") {
            if (!words.untilEnd(args) || scopes.empty()) return fail("an $upscope without its $scope");
            scopes.pop_back();
        } else if (w == "$var") {
            if (!words.untilEnd(args) || args.size() < 4) return fail("a $var without its type, width, code and name");
            WaveSignal s;
            // Only the innermost scope counts; the names of those around it are not kept.
            s.scope = scopes.empty() ? "" : scopes.back();
            s.name = args[3];
            if (args.size() > 4) s.range = args[4];
            s.real = args[0] == "real";
            s.width = std::max(1, std::atoi(args[1].c_str()));
            const std::string key = s.scope + "." + s.name;
            // An unwanted signal gets no entry in byCode, so its changes are passed over later. An
            // empty list takes every signal.
            if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), key) == wanted.end()) continue;
            for (const WaveWindow& window : windows) {
                WaveTrack t;
                t.from = window.from;
                t.to = window.to;
                const int64_t columns = std::max<int64_t>(1, window.columns);
                // The time one column covers: a window of 1000000 in 800 columns gives 1250. At
                // least 1, even for a window shorter than its columns.
                t.quantum = std::max<int64_t>(1, (window.to - window.from) / columns);
                s.tracks.push_back(std::move(t));
            }
            // The index the signal is about to get, so this has to come before the push.
            byCode[args[2]].push_back(out.signals.size());
            out.signals.push_back(std::move(s));
        } else if (w == "$enddefinitions") {
            if (!words.untilEnd(args)) return fail("$enddefinitions without $end");
            definitions = false;
        } else if (!w.empty() && w[0] == '$') {
            // Other blocks, such as $date or $comment, are skipped whole.
            if (!words.untilEnd(args)) return fail(w + " without $end");
        } else {
            return fail("'" + w + "' before $enddefinitions");
        }
    }
    if (definitions) return fail("no $enddefinitions: not a VCD file");
    // Without windows only the definitions are wanted; the changes are not read and the end time
    // is not worked out.
    if (windows.empty()) return true;

    auto digital = [&](const std::string& code, const std::string& value) {
        const auto found = byCode.find(code);
        // A code of a signal that was not wanted.
        if (found == byCode.end()) return;
        for (size_t i : found->second)
            for (WaveTrack& t : out.signals[i].tracks) addDigital(t, now, value);
    };
    while (words.next(w)) {
        const char c = w[0];
        if (c == '#') {
            int64_t tick = 0;
            const auto [end, ec] = std::from_chars(w.data() + 1, w.data() + w.size(), tick);
            // The whole word must be a number, not negative, and small enough that the product
            // with the timescale below does not overflow.
            if (ec != std::errc() || end != w.data() + w.size() || tick < 0 || tick > INT64_MAX / out.timescale)
                return fail("a bad time '" + w + "'");
            now = tick * out.timescale;
            out.end = std::max(out.end, now);
        } else if (c == 'b' || c == 'B') {
            std::string code;
            if (!words.next(code)) return fail("a vector value without its code");
            // The value without its leading b; the code was the next word.
            digital(code, w.substr(1));
        } else if (c == 'r' || c == 'R') {
            std::string code;
            if (!words.next(code)) return fail("a real value without its code");
            const double value = std::strtod(w.c_str() + 1, nullptr);
            const auto found = byCode.find(code);
            // Only this change is passed over; its two words have been read, so the next word
            // starts a new one.
            if (found == byCode.end()) continue;
            for (size_t i : found->second)
                for (WaveTrack& t : out.signals[i].tracks) addReal(t, now, value);
        } else if (c == '0' || c == '1' || c == 'x' || c == 'X' || c == 'z' || c == 'Z') {
            // A one-bit value and its code are one word. Setting bit 0x20 turns X and Z into small
            // letters and leaves the digits as they are, since they have it already.
            digital(w.substr(1), std::string(1, static_cast<char>(c | 0x20)));
        } else if (c == '$') {
            // $dumpvars, $dumpall, $end of such a block: the values inside
            // are read as any others.
        } else {
            return fail("'" + w + "' is not a VCD value change");
        }
    }
    return true;
}

}  // namespace velmo::testbench::report
