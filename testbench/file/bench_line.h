// A logical line of a bench file as words, and the readers every kind of
// line takes its words with: names, times, numbers, counts, levels and
// NAME=VALUE options. A reader's first mistake is kept as the line's
// Diagnostic.
#pragma once

#include <string>
#include <vector>

#include "testbench/file/bench_file.h"
#include "velmo/diagnostic.h"

namespace velmo::testbench {

// One word of a line.
struct BenchWord {
    std::string text;
    bool quoted = false;   // was written "...", so it is never a keyword or a name
    // Where it stands in its file's line, 1-based byte columns, its last
    // plus one; -1 where the text read is not the text written there (a
    // {parameter} substituted, a continuation line).
    int column = -1, endColumn = -1;
    // True when the word is `keyword` (lower case) in any case, unquoted.
    bool is(const char* keyword) const { return !quoted && lower(text) == keyword; }
    WordSpan span() const { return {column, endColumn}; }
};

// A logical line (continuations joined) and the reading position in it.
class BenchLine {
public:
    // `includedFrom`: the .include and .lib lines that led to the line's
    // file, innermost first, which its mistake names as notes.
    // `number`: the number the line's records take (BenchFile::numberLine).
    BenchLine(std::string file, int line, int number, std::vector<BenchWord> words, std::string written = {},
              std::vector<DiagnosticNote> includedFrom = {})
        : file_(std::move(file)), line_(line), number_(number), words_(std::move(words)),
          written_(std::move(written)), includedFrom_(std::move(includedFrom)) {}

    // The number the line's records take; its line in its file is the
    // error's.
    int lineNumber() const { return number_; }
    // The kind being read, set by the file's reader before the line's.
    const LineKind* kind() const { return kind_; }
    void setKind(const LineKind* kind) { kind_ = kind; }
    bool atEnd() const { return next_ >= words_.size(); }
    const BenchWord& peek() const { return words_[next_]; }
    // The word `ahead` places after the next one, or null past the end.
    const BenchWord* peekAhead(size_t ahead) const {
        return next_ + ahead < words_.size() ? &words_[next_ + ahead] : nullptr;
    }
    BenchWord take() { return words_[next_++]; }
    // Where the word last taken stands, for a record that names it.
    WordSpan taken() const { return next_ > 0 ? words_[next_ - 1].span() : WordSpan{}; }
    // The rest of the line as written, for reports.
    std::string text() const;

    // Word readers: each takes one word, or fails with a message that says
    // what was wanted (`what`, e.g. "the clock period").
    bool word(std::string& out, const char* what);
    bool name(std::string& out, const char* what);      // a net, part or bus name
    bool time(Picoseconds& out, const char* what);     // a time, not negative
    bool number(double& out, const char* what);        // a number, sign allowed
    bool count(int64_t& out, const char* what);        // a whole number >= 0
    // Keyword `KEY=VALUE` taken apart when the next word is one.
    bool keyValue(std::string& key, std::string& value);
    // Parses `text` as a time or number in the same way as the readers.
    bool timeText(const std::string& text, Picoseconds& out, const char* what);
    bool numberText(const std::string& text, double& out, const char* what);
    bool valueText(const std::string& text, LevelValue& out, const char* what);
    // The same of a word the reader took apart, which a mistake marks.
    bool timeText(const BenchWord& word, Picoseconds& out, const char* what);
    bool valueText(const BenchWord& word, LevelValue& out, const char* what);
    bool endOfLine();                                  // fails on words left over
    // The line as written, after its first word: for a reader with a
    // grammar of its own (.meas), which then takes the whole line.
    std::string writtenRest() const;
    void takeRest() { next_ = words_.size(); }

    // Records the message (the first one counts) and returns false.
    bool fail(const std::string& message);
    // The same, the message being about the word last taken, or the next
    // one: the editor marks that word.
    bool failTaken(const std::string& message);
    bool failNext(const std::string& message);
    bool failed() const { return failed_; }
    const Diagnostic& error() const { return error_; }
    const std::string& file() const { return file_; }

private:
    std::string file_;
    int line_;
    int number_;
    std::vector<BenchWord> words_;
    std::string written_;
    std::vector<DiagnosticNote> includedFrom_;
    size_t next_ = 0;
    const LineKind* kind_ = nullptr;
    // The word the message is about, while a reader reads it; none when
    // it is about the line.
    const BenchWord* about_ = nullptr;
    // Names that word for as long as it lives.
    class About {
    public:
        About(BenchLine& line, const BenchWord* word) : line_(line) { line_.about_ = word; }
        ~About() { line_.about_ = nullptr; }
        About(const About&) = delete;
        About& operator=(const About&) = delete;

    private:
        BenchLine& line_;
    };
    Diagnostic error_;
    bool failed_ = false;
};


// Adds a record of the line to the bench, after those before it; true, for
// the reader to return.
template <class Record>
bool keep(BenchLine& line, BenchFile& bench, Record record) {
    bench.lines.push_back({line.kind(), line.lineNumber(), std::move(record)});
    return true;
}

// Helpers the kinds of line share.
// "q[3:0]" -> stem "q", 3, 0. False when the text is no range.
bool splitRange(const std::string& text, std::string& stem, int& first, int& last);
// The names of a range, in the order written: q[3:0] -> q[3] q[2] q[1] q[0].
std::vector<std::string> rangeNames(const std::string& stem, int first, int last);
int rangeWidth(int first, int last);
// A net, part or bus name: no blanks, '=' or '"'.
bool validName(const std::string& s);
// DRIVE=strong|weak|opendrain|opensource, and a 0 or 1 option.
bool driveOption(BenchLine& line, const std::string& value, StimulusDrive& drive);
bool levelOption(BenchLine& line, const std::string& value, Level& level, const char* what);
// Keeps a time written in the file, for the VCD timescale; always true.
bool noteTime(BenchFile& bench, Picoseconds t);

}  // namespace velmo::testbench
