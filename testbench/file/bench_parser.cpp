#include "testbench/file/bench_parser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "testbench/bench_codes.h"
#include "testbench/file/line_kinds.h"
#include "testbench/file/parameters.h"
#include "testbench/file/source_lines.h"
#include "testbench/file/nearest_name.h"
#include "testbench/file/text_file.h"

namespace velmo::testbench {

// Taken by the file stage below, before any other line is read; the
// lines that say where the text is, by its source lines (file/source_lines.h).
const LineKind paramLine = {".param", ".param NAME=VALUE ...",
    "Parameters, each of those before it; {expression} stands for a value anywhere.", nullptr};
const LineKind endLine = {".end", ".end", "The end: lines after it are not read.", nullptr};
const LineKind includeLine = {".include", ".include FILE", "The lines of FILE, found beside this file.", nullptr};
const LineKind incLine = {".inc", ".inc FILE", "The same as .include.", nullptr};
const LineKind libLine = {".lib", ".lib FILE SECTION", "The lines of one section of FILE, from .lib SECTION to .endl.",
                          nullptr};

namespace {

// ---- the file --------------------------------------------------------------------

// Splits a logical line into words: blanks, '(' ')' and ',' separate;
// "..." is one word; NAME = VALUE becomes NAME=VALUE. `column` is where
// the text starts in its file's line (-1: the text is not as written
// there), and the first `written` bytes stand on that line.
bool splitWords(const std::string& text, std::vector<BenchWord>& words, std::string& error, int column = -1,
                size_t written = 0) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\r' && c != '\f' && c != '\v') || byte == 0x7f) {
            static const char hex[] = "0123456789abcdef";
            error = std::string("a control character (\\x") + hex[byte >> 4] + hex[byte & 15] +
                    ") in the line; a bench file is plain text";
            return false;
        }
    }
    std::vector<BenchWord> raw;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == ',') {
            ++i;
            continue;
        }
        BenchWord w;
        const size_t start = i;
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
                w.text += text.substr(i + 1, close - i - 1);
                i = close + 1;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(d)) || d == '(' || d == ')' || d == ',') break;
            w.text.push_back(d);
            ++i;
        }
        if (column > 0 && i <= written) {
            w.column = column + static_cast<int>(start);
            w.endColumn = column + static_cast<int>(i);
        }
        raw.push_back(std::move(w));
    }
    // Join "A = B", "A= B" and "A =B" (A being a word without '=').
    for (size_t k = 0; k < raw.size(); ++k) {
        BenchWord w = raw[k];
        const bool key = !w.quoted && !w.text.empty() && w.text.find('=') == std::string::npos;
        const auto join = [&](const BenchWord& next) {
            w.text += next.text;
            w.endColumn = w.column > 0 ? next.endColumn : -1;
            if (w.endColumn < 0) w.column = -1;
        };
        if (key && k + 1 < raw.size() && !raw[k + 1].quoted && !raw[k + 1].text.empty() && raw[k + 1].text[0] == '=')
            join(raw[++k]);
        if (!w.quoted && w.text.size() > 1 && w.text.find('=') == w.text.size() - 1 && k + 1 < raw.size())
            join(raw[++k]);
        words.push_back(std::move(w));
    }
    return true;
}

bool dispatch(BenchLine& line, BenchFile& bench) {
    const std::string& head = line.peek().text;
    const LineKind* kind = lineKindOf(head);
    if (kind != nullptr && kind->read != nullptr) {
        if (!kind->isElement()) line.take();
        line.setKind(kind);
        return kind->read(line, bench);
    }
    if (head[0] == '.') {
        std::vector<std::string> names;
        for (const LineKind* k : lineKinds())
            if (!k->isElement() && k->read != nullptr) names.emplace_back(k->word);
        return line.failNext("unknown command " + head + didYouMean(head, names) + " (docs/bench.md lists every command)");
    }
    // The letters as the table has them, so that the list stays whole.
    std::string letters;
    for (const LineKind* k : lineKinds())
        if (k->isElement() && k->word != "x")
            letters += (letters.empty() ? "" : ", ") + upper(std::string(k->word));
    return line.failNext("unknown element '" + head + "': elements are X (a part) and " + letters +
                     "; digital stimuli and checks are dot-commands such as .clock and .check");
}

Diagnostic benchError(const std::string& path, int line, const std::string& text) {
    Diagnostic d;
    d.file = path;
    d.line = line;
    d.text = text;
    d.code = bench_code::kBadLine;
    return d;
}

// .meas lines read their quoted expressions themselves: they name results
// the run has not made yet.
bool hasOwnExpressions(const std::string& text) {
    const std::string head = lower(text.substr(0, text.find_first_of(" \t")));
    return head == ".meas" || head == ".measure";
}

// SPICE takes a deck's first line as its title. A first line the bench
// can read keeps its meaning (many benches begin with .tran), and so does
// any dot-command, whose mistakes are reported as on any other line; any
// other line is the title, with a note so that a mistyped first element
// does not pass unseen. Three words starting with V or I ("Vdd ripple
// test") read as a source of 0 between two nodes, which no deck means on
// its first line: that is a title too.
bool readFirstLine(const SourceLine& l, const BenchParameters& parameters, BenchFile& bench) {
    if (l.text[0] == '.') return false;
    std::string text = l.text, why;
    std::vector<BenchWord> words;
    const auto valuelessSource = [](const std::vector<BenchWord>& w) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0].text[0])));
        return w.size() == 3 && (letter == 'V' || letter == 'I');
    };
    if (parameters.substitute(text, l.line, why, !hasOwnExpressions(text)) && splitWords(text, words, why) &&
        !words.empty() && !valuelessSource(words)) {
        BenchFile trial = bench;
        BenchLine line(l.file, l.line, l.line, std::move(words), text, l.includedFrom);
        if (dispatch(line, trial)) {
            bench = std::move(trial);
            return true;
        }
    }
    Diagnostic note = sourceError(l, "deck-title", "'" + l.text + "' is taken as the deck's title, as SPICE takes a first line");
    note.id = DiagnosticId::Note;
    bench.notes.insert(bench.notes.begin(), std::move(note));
    return true;
}

// Gives the parts the properties that `overrides` names PART.PROPERTY
// (from .step or --set), in place of what their lines say. False with
// `error` for a part the bench lacks.
bool setPartProperties(const std::map<std::string, double>& overrides, BenchFile& bench, std::string& error) {
    for (const auto& [name, value] : overrides) {
        const size_t dot = name.find('.');
        if (dot == std::string::npos) continue;
        const std::string part = lower(name.substr(0, dot)), property = upper(name.substr(dot + 1));
        PartLine* placed = nullptr;
        for (PartLine& p : bench.all<PartLine>())
            if (lower(p.name) == part) placed = &p;
        if (dot == 0 || property.empty() || placed == nullptr) {
            error = name + ": the bench places no part " + name.substr(0, dot);
            return false;
        }
        const auto same = [&](const std::pair<std::string, std::string>& p) { return upper(p.first) == property; };
        const auto set = std::find_if(placed->properties.begin(), placed->properties.end(), same);
        if (set != placed->properties.end()) set->second = valueText(value);
        else placed->properties.emplace_back(property, valueText(value));
    }
    return true;
}

// An included file is a file: a FIFO or a terminal named by mistake
// would wait for ever, a device such as /dev/zero never end.
bool readIncluded(const std::string& file, std::string& content, std::string& why) {
    std::error_code failed;
    if (std::filesystem::exists(file, failed) && !std::filesystem::is_regular_file(file, failed)) {
        why = std::filesystem::is_directory(file, failed) ? "it is a folder" : "it is not a file";
        return false;
    }
    return readTextFile(file, content, why);
}

}  // namespace

// ---- entry points -------------------------------------------------------------------------

bool parseBench(const std::string& path, const std::string& text, BenchFile& bench, Diagnostic& error,
                const std::map<std::string, double>& overrides) {
    bench = BenchFile{};
    bench.path = path;
    const size_t separator = path.find_last_of("\\/");
    bench.directory = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);

    BenchSource source;
    if (!readSourceLines(path, text, readIncluded, source, error)) return false;
    const std::vector<SourceLine>& lines = source.lines;
    bench.notes = std::move(source.notes);

    // .param lines are read in order, each value of those before it; their
    // names are known from the start, so a use too early can say where.
    BenchParameters parameters(overrides);
    bench.parameters = parameters.values();
    const auto paramText = [](const std::string& text) -> const char* {
        return text.size() > 6 && lower(text.substr(0, 6)) == ".param" && std::isspace(static_cast<unsigned char>(text[6]))
                   ? text.c_str() + 7
                   : nullptr;
    };
    for (const SourceLine& l : lines)
        if (const char* defs = paramText(l.text))
            for (const char* c = defs; *c != 0;) {
                while (*c != 0 && std::isspace(static_cast<unsigned char>(*c))) ++c;
                const char* from = c;
                while (*c != 0 && *c != '=' && !std::isspace(static_cast<unsigned char>(*c))) ++c;
                if (c > from) parameters.declare(std::string(from, c), l.line);
                while (*c != 0 && !std::isspace(static_cast<unsigned char>(*c))) ++c;
            }

    for (const SourceLine& l : lines) {
        std::string why;
        if (const char* defs = paramText(l.text)) {
            if (!parameters.define(defs, l.line, why)) {
                error = sourceError(l, bench_code::kBadLine, why);
                return false;
            }
            bench.parameters = parameters.values();
            continue;
        }
        if (l.firstOfDeck && readFirstLine(l, parameters, bench)) continue;
        std::string text = l.text;
        if (!parameters.substitute(text, l.line, why, !hasOwnExpressions(text))) {
            error = sourceError(l, bench_code::kBadLine, why);
            return false;
        }
        std::vector<BenchWord> words;
        // Words are marked in the file only where the text is as written.
        const int column = text == l.text ? l.column : -1;
        if (!splitWords(text, words, why, column, l.firstLength)) {
            error = sourceError(l, bench_code::kBadLine, why);
            return false;
        }
        if (words.empty()) continue;
        const int number = bench.numberLine({l.file, l.line, l.includedFrom});
        BenchLine line(l.file, l.line, number, std::move(words), text, l.includedFrom);
        if (!dispatch(line, bench)) {
            error = line.error();
            return false;
        }
    }
    if (bench.tranLine == 0 && bench.opLine == 0 && bench.ac.line == 0) {
        error = benchError(path, -1, "the bench has no .tran line; say how long to run, e.g. .tran 10u");
        return false;
    }
    std::string why;
    if (!setPartProperties(overrides, bench, why)) {
        error = benchError(path, -1, why);
        return false;
    }
    return true;
}

bool readBench(const std::string& path, BenchFile& bench, Diagnostic& error,
               const std::map<std::string, double>& overrides) {
    std::string text, why;
    if (!readTextFile(path, text, why)) {
        error = benchError(path, -1, "cannot read the bench: " + why);
        return false;
    }
    return parseBench(path, text, bench, error, overrides);
}

bool isBenchPath(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t separator = path.find_last_of("\\/");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return false;
    const std::string ext = lower(path.substr(dot + 1));
    return ext == "cir" || ext == "sp" || ext == "spice" || ext == "bench";
}

}  // namespace velmo::testbench
