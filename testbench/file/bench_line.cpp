/*
 * Turns the words of one bench line into names, times, numbers, counts and level values, and holds
 * the helpers for ranges and options that line readers share. A reader takes words from the front
 * by moving `next_`, and the text parsers beneath it convert a word without moving that position.
 * Failures end in `fail`, which keeps the first message and returns false, so a reader can return
 * its result directly. While a word is being read, an `About` object points `about_` at it, and
 * that is how the mistake gets its columns.
 */
#include "testbench/file/bench_line.h"

#include <cctype>
#include <cmath>

#include "testbench/analogue/spice_value.h"
#include "testbench/bench_codes.h"

namespace velmo::testbench {

// For "q[3:0]" the bracket is at 1 and the colon at 3, giving stem "q", first 3 and last 0. The
// stem, and perhaps `first`, is already written when a bound turns out not to be a number, so the
// outputs count only when this returns true.
bool splitRange(const std::string& text, std::string& stem, int& first, int& last) {
    const size_t open = text.find('[');
    if (open == std::string::npos || open == 0 || text.back() != ']') return false;
    const size_t colon = text.find(':', open);
    if (colon == std::string::npos) return false;
    auto whole = [](const std::string& s, int& out) {
        // At most six digits, so `std::stoi` cannot overflow and neither can the arithmetic in
        // `rangeWidth`.
        if (s.empty() || s.size() > 6) return false;
        for (char c : s)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        out = std::stoi(s);
        return true;
    };
    stem = text.substr(0, open);
    return whole(text.substr(open + 1, colon - open - 1), first) &&
           whole(text.substr(colon + 1, text.size() - colon - 2), last);
}

// Counts up or down as the range was written. The end test follows the push, so a range such as
// q[2:2] still gives one name.
std::vector<std::string> rangeNames(const std::string& stem, int first, int last) {
    std::vector<std::string> names;
    const int step = first <= last ? 1 : -1;
    for (int i = first;; i += step) {
        names.push_back(stem + "[" + std::to_string(i) + "]");
        if (i == last) break;
    }
    return names;
}

int rangeWidth(int first, int last) { return (first > last ? first - last : last - first) + 1; }

// Brackets and colons pass, so "q[3]" and "q[3:0]" are both accepted as names.
bool validName(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '=' || c == '"') return false;
    return true;
}

// Case is ignored, and `drive` keeps its earlier value when the word is refused.
bool driveOption(BenchLine& line, const std::string& value, StimulusDrive& drive) {
    const std::string v = lower(value);
    if (v == "strong") drive = StimulusDrive::Strong;
    else if (v == "weak") drive = StimulusDrive::Weak;
    else if (v == "opendrain") drive = StimulusDrive::OpenDrain;
    else if (v == "opensource") drive = StimulusDrive::OpenSource;
    else return line.fail("DRIVE wants strong, weak, opendrain or opensource, not '" + value + "'");
    return true;
}

bool levelOption(BenchLine& line, const std::string& value, Level& level, const char* what) {
    if (value == "0") level = Level::Low;
    else if (value == "1") level = Level::High;
    else return line.fail(std::string(what) + " wants 0 or 1, not '" + value + "'");
    return true;
}

bool noteTime(BenchFile& bench, Picoseconds t) {
    bench.timesWritten.push_back(t);
    return true;
}

// ---- BenchLine -------------------------------------------------------------------------

std::string BenchLine::writtenRest() const {
    size_t at = 0;
    while (at < written_.size() && std::isspace(static_cast<unsigned char>(written_[at]))) ++at;
    while (at < written_.size() && !std::isspace(static_cast<unsigned char>(written_[at]))) ++at;
    return written_.substr(at);
}

std::string BenchLine::text() const {
    std::string out;
    // Starts at the reading position, so words already taken are left out. Words are joined by
    // single blanks, whatever the spacing was.
    for (size_t i = next_; i < words_.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += words_[i].quoted ? "\"" + words_[i].text + "\"" : words_[i].text;
    }
    return out;
}

bool BenchLine::fail(const std::string& message) {
    // Later failures are dropped, so a caller may fail again with a broader message without hiding
    // the first cause.
    if (failed_) return false;
    failed_ = true;
    error_.file = file_;
    error_.line = line_;
    error_.text = message;
    error_.code = bench_code::kBadLine;
    error_.notes = includedFrom_;
    // A word with no known place has column -1, and the mistake then names the line alone.
    if (about_ != nullptr && about_->column > 0) {
        error_.column = about_->column;
        error_.endColumn = about_->endColumn;
    }
    return false;
}

bool BenchLine::failTaken(const std::string& message) {
    // `fail` copies the columns before `about` is destroyed and clears the pointer.
    const About about(*this, next_ > 0 ? &words_[next_ - 1] : nullptr);
    return fail(message);
}

bool BenchLine::failNext(const std::string& message) {
    const About about(*this, atEnd() ? nullptr : &words_[next_]);
    return fail(message);
}

bool BenchLine::word(std::string& out, const char* what) {
    if (atEnd()) return fail(std::string("missing ") + what);
    out = take().text;
    return true;
}

bool BenchLine::name(std::string& out, const char* what) {
    if (atEnd()) return fail(std::string("missing ") + what);
    const BenchWord w = take();
    if (w.quoted || !validName(w.text)) return failTaken("'" + w.text + "' is not a name (" + what + ")");
    out = w.text;
    return true;
}

bool BenchLine::numberText(const std::string& text, double& out, const char* what) {
    // SPICE's numbers, as the element cards of the same file read them.
    double v = 0;
    analogue::SpiceValueFault fault = analogue::SpiceValueFault::NotANumber;
    if (!analogue::parseSpiceValue(text, v, fault)) {
        if (fault == analogue::SpiceValueFault::CapitalM) return fail(analogue::spiceValueMessage(text, fault));
        return fail(std::string(what) + " wants a number, not '" + text + "'");
    }
    // An infinite or NaN result is refused here, so callers can compare and round without checking
    // for it. `out` is written only on success.
    if (!std::isfinite(v)) return fail(std::string(what) + " wants a number, not '" + text + "'");
    out = v;
    return true;
}

bool BenchLine::timeText(const std::string& text, Picoseconds& out, const char* what) {
    double seconds = 0;
    if (!numberText(text, seconds, what)) return false;
    if (seconds < 0) return fail(std::string(what) + " must not be negative");
    // Rounds to the nearest picosecond: 2.5e-9 s becomes 2500, and 0.4 ps becomes 0.
    const double ps = std::round(seconds * 1e12);
    // The limit lies just below 2^63. A product that overflowed to infinity fails the comparison
    // too.
    if (!(ps < 9.2e18)) return fail(std::string(what) + " is beyond the end of time");
    out = static_cast<Picoseconds>(ps);
    return true;
}

// Tries x and z first, then plain digits, then a SPICE number. The x and z masks set all 64 bits
// because the width of the net or bus is not known here.
bool BenchLine::valueText(const std::string& text, LevelValue& out, const char* what) {
    out = {};
    const std::string t = lower(text);
    if (t == "x") {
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
    // A bare "0x" or "0b" is too short for a prefix; its letter then fails as a decimal digit and
    // the text goes on to the number reader.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'b')) {
        base = t[1] == 'x' ? 16 : 2;
        start = 2;
    }
    bool digitsOnly = start < t.size();
    uint64_t v = 0;
    for (size_t i = start; i < t.size() && digitsOnly; ++i) {
        const char c = t[i];
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 99;
        if (d >= base) {
            digitsOnly = false;
            break;
        }
        // Tested before multiplying, since unsigned overflow would wrap silently. In base 16,
        // sixteen F digits still fit and a seventeenth is refused.
        if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base))
            return fail(std::string(what) + " does not fit in 64 bits: '" + text + "'");
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    if (digitsOnly) {
        out.bits = v;
        out.radix = static_cast<uint8_t>(base);
        return true;
    }
    // Reached by text such as "1k", where 'k' is no digit, which gives 1000 with radix 10. The
    // bound is 2^53, from which a double no longer holds every whole number exactly.
    double d = 0;
    if (!numberText(text, d, what)) return false;
    if (d < 0 || d != std::floor(d) || d >= 9007199254740992.0)
        return fail(std::string(what) + " wants 0, 1, x, z or a whole number, not '" + text + "'");
    out.bits = static_cast<uint64_t>(d);
    return true;
}

bool BenchLine::timeText(const BenchWord& word, Picoseconds& out, const char* what) {
    const About about(*this, &word);
    return timeText(word.text, out, what);
}

bool BenchLine::valueText(const BenchWord& word, LevelValue& out, const char* what) {
    const About about(*this, &word);
    return valueText(word.text, out, what);
}

bool BenchLine::time(Picoseconds& out, const char* what) {
    if (atEnd()) return fail(std::string("missing ") + what);
    // Points into `words_`, not at the copy `take` returns, so the pointer stays good while the
    // text is read.
    const About about(*this, &words_[next_]);
    return timeText(take().text, out, what);
}

bool BenchLine::number(double& out, const char* what) {
    if (atEnd()) return fail(std::string("missing ") + what);
    const About about(*this, &words_[next_]);
    return numberText(take().text, out, what);
}

bool BenchLine::count(int64_t& out, const char* what) {
    if (atEnd()) return fail(std::string("missing ") + what);
    double v = 0;
    const std::string text = peek().text;
    {
        const About about(*this, &words_[next_]);
        if (!numberText(take().text, v, what)) return false;
    }
    // Accepts whatever `numberText` makes whole, so "1k" counts as 1000. The 1e15 ceiling is below
    // 2^53, so the conversion is exact.
    if (v < 0 || v != std::floor(v) || v > 1e15)
        return failTaken(std::string(what) + " wants a whole number, not '" + text + "'");
    out = static_cast<int64_t>(v);
    return true;
}

// Returning false is no mistake: nothing is recorded and the word stays for another reader. The
// split is at the first '=', so "A=B=C" gives key "A" and value "B=C", and "A=" gives an empty
// value.
bool BenchLine::keyValue(std::string& key, std::string& value) {
    if (atEnd() || peek().quoted) return false;
    const std::string& t = peek().text;
    const size_t equals = t.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    key = t.substr(0, equals);
    value = t.substr(equals + 1);
    take();
    return true;
}

bool BenchLine::endOfLine() {
    if (atEnd()) return true;
    return failNext("unexpected '" + peek().text + "' at the end of the line");
}

}  // namespace velmo::testbench
