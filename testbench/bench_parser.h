// Reads a bench file: SPICE-flavoured, one element per line.
//
//   * comment line            ; comment to the end of a line
//   + continues the line above
//   Xname ...                 an element: its kind is its first letter
//   .command ...              a dot-command
//   .end                      the rest of the file is ignored
//
// Keywords, element letters, dot-commands and net names ignore case.
// Numbers take the script language's engineering suffixes (10n, 1.5u, 2MEG,
// 0x1F, 0b101). Every mistake is reported as "FILE:LINE: error: ..." and
// the first one stops the parse.
//
// Adding an element or a dot-command (the one place to do it):
//   1. give what it holds a struct in testbench/bench_file.h (bus masters:
//      testbench/bus_lines.h) and a vector in BenchFile;
//   2. write its line reader, a function
//        bool readThing(BenchLine& line, BenchFile& bench)
//      in bench_parser.cpp, or beside its kin in analogue_lines.cpp or
//      bus_parser.cpp, that takes its words with the BenchLine readers
//      (name(), time(), number(), count(), keyValue(), ...) and returns
//      line.fail(...) on a mistake;
//   3. add one row to kElements (by letter) or kCommands (by name) at the
//      top of bench_parser.cpp;
//   4. place it in the circuit in testbench/bench_circuit.cpp, and
//      document it in docs/bench.md.
// The analogue elements R, C, L, V, I, E, G, F, H, S and D are read by the
// analogue solver's own card reader (testbench/analogue/element_card.h)
// into BenchFile::analogue, and .model by its model reader.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testbench/bench_file.h"

namespace velmo::testbench {

// One word of a line.
struct BenchWord {
    std::string text;
    bool quoted = false;   // was written "...", so it is never a keyword or a name
    // True when the word is `keyword` (lower case) in any case, unquoted.
    bool is(const char* keyword) const { return !quoted && lower(text) == keyword; }
};

// A logical line (continuations joined) and the reading position in it.
class BenchLine {
public:
    BenchLine(std::string file, int line, std::vector<BenchWord> words, std::string written = {})
        : file_(std::move(file)), line_(line), words_(std::move(words)), written_(std::move(written)) {}

    int lineNumber() const { return line_; }
    bool atEnd() const { return next_ >= words_.size(); }
    const BenchWord& peek() const { return words_[next_]; }
    // The word `ahead` places after the next one, or null past the end.
    const BenchWord* peekAhead(size_t ahead) const {
        return next_ + ahead < words_.size() ? &words_[next_ + ahead] : nullptr;
    }
    BenchWord take() { return words_[next_++]; }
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
    bool endOfLine();                                  // fails on words left over
    // The line as written, after its first word: for a reader with a
    // grammar of its own (.meas), which then takes the whole line.
    std::string writtenRest() const;
    void takeRest() { next_ = words_.size(); }

    // Records the message (the first one counts) and returns false.
    bool fail(const std::string& message);
    const std::string& error() const { return error_; }
    const std::string& file() const { return file_; }

private:
    std::string file_;
    int line_;
    std::vector<BenchWord> words_;
    std::string written_;
    size_t next_ = 0;
    std::string error_;
};

// [FROM T1] [TO T2] at the end of a check, into check.from and check.to.
bool readWindow(BenchLine& line, BenchFile& bench, CheckLine& check);

// Parses `text` as the bench file `path`. On failure `error` holds
// "FILE:LINE: error: message" (or "FILE: error: message" for the file as a
// whole) and `bench` is not to be used.
// `overrides`: parameters given on the command line (--set NAME=VALUE),
// which win over the bench's .param lines.
bool parseBench(const std::string& path, const std::string& text, BenchFile& bench, std::string& error,
                const std::map<std::string, double>& overrides = {});

// Reads and parses the file.
bool readBench(const std::string& path, BenchFile& bench, std::string& error,
               const std::map<std::string, double>& overrides = {});

// True when `path` names a bench file rather than a script: .cir, .sp,
// .spice or .bench.
bool isBenchPath(const std::string& path);

}  // namespace velmo::testbench
