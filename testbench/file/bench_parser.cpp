#include "testbench/file/bench_parser.h"

#include <cctype>

#include "testbench/bench_codes.h"
#include "testbench/file/line_kinds.h"
#include "testbench/file/parameters.h"
#include "testbench/file/nearest_name.h"
#include "testbench/file/text_file.h"

namespace velmo::testbench {

// Taken by the file stage below, before any other line is read.
const LineKind paramLine = {".param", ".param NAME=VALUE ...",
    "Parameters, each of those before it; {expression} stands for a value anywhere.", nullptr};
const LineKind endLine = {".end", ".end", "The end: lines after it are not read.", nullptr};

namespace {

// ---- the file --------------------------------------------------------------------

// Splits a logical line into words: blanks, '(' ')' and ',' separate;
// "..." is one word; NAME = VALUE becomes NAME=VALUE.
bool splitWords(const std::string& text, std::vector<BenchWord>& words, std::string& error) {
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
        raw.push_back(std::move(w));
    }
    // Join "A = B", "A= B" and "A =B" (A being a word without '=').
    for (size_t k = 0; k < raw.size(); ++k) {
        BenchWord w = raw[k];
        const bool key = !w.quoted && !w.text.empty() && w.text.find('=') == std::string::npos;
        if (key && k + 1 < raw.size() && !raw[k + 1].quoted && !raw[k + 1].text.empty() && raw[k + 1].text[0] == '=')
            w.text += raw[++k].text;
        if (!w.quoted && w.text.size() > 1 && w.text.find('=') == w.text.size() - 1 && k + 1 < raw.size())
            w.text += raw[++k].text;
        words.push_back(std::move(w));
    }
    return true;
}

// A physical line without its "; comment" (a ';' inside quotes is text).
std::string withoutComment(const std::string& s) {
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        if (s[i] == ';' && !quoted) return s.substr(0, i);
    }
    return s;
}

std::string trimLeft(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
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
        return line.fail("unknown command " + head + didYouMean(head, names) + " (docs/bench.md lists every command)");
    }
    // The letters as the table has them, so that the list stays whole.
    std::string letters;
    for (const LineKind* k : lineKinds())
        if (k->isElement() && k->word != "x")
            letters += (letters.empty() ? "" : ", ") + upper(std::string(k->word));
    return line.fail("unknown element '" + head + "': elements are X (a part) and " + letters +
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

}  // namespace

// ---- entry points -------------------------------------------------------------------------

bool parseBench(const std::string& path, const std::string& text, BenchFile& bench, Diagnostic& error,
                const std::map<std::string, double>& overrides) {
    bench = BenchFile{};
    bench.path = path;
    const size_t separator = path.find_last_of("\\/");
    bench.directory = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);

    // Physical lines, joined where a '+' line continues the one before.
    struct Logical {
        int line;
        std::string text;
    };
    std::vector<Logical> lines;
    // Notepad begins a UTF-8 file with a byte order mark.
    size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string physical = text.substr(start, end - start);
        if (!physical.empty() && physical.back() == '\r') physical.pop_back();
        start = end + 1;
        ++number;
        const std::string line = trimLeft(physical);
        if (line.empty() || line[0] == '*') continue;
        const std::string body = withoutComment(line);
        if (body[0] == '+') {
            if (lines.empty()) {
                error = benchError(path, number, "a '+' line continues nothing");
                return false;
            }
            lines.back().text += " " + body.substr(1);
            continue;
        }
        lines.push_back({number, body});
    }

    // .param lines are read in order, each value of those before it; their
    // names are known from the start, so a use too early can say where.
    BenchParameters parameters(overrides);
    bench.parameters = parameters.values();
    const auto paramText = [](const std::string& text) -> const char* {
        return text.size() > 6 && lower(text.substr(0, 6)) == ".param" && std::isspace(static_cast<unsigned char>(text[6]))
                   ? text.c_str() + 7
                   : nullptr;
    };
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
                error = benchError(path, l.line, why);
                return false;
            }
            bench.parameters = parameters.values();
            continue;
        }
        std::string text = l.text;
        if (!parameters.substitute(text, l.line, why)) {
            error = benchError(path, l.line, why);
            return false;
        }
        std::vector<BenchWord> words;
        std::string splitError;
        if (!splitWords(text, words, splitError)) {
            error = benchError(path, l.line, splitError);
            return false;
        }
        if (words.empty()) continue;
        if (lineKindOf(words[0].text) == &endLine && !words[0].quoted) break;
        BenchLine line(path, l.line, std::move(words), text);
        if (!dispatch(line, bench)) {
            error = line.error();
            return false;
        }
    }
    if (bench.tranLine == 0 && bench.opLine == 0 && bench.ac.line == 0) {
        error = benchError(path, -1, "the bench has no .tran line; say how long to run, e.g. .tran 10u");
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
