/*
 * Turns a bench's text into one flat list of logical lines, following the files it names.
 * readSourceLines checks the size and starts a Reader on the bench; Reader::file joins continued
 * lines, then acts on the directives and appends the rest to out_. For an include it calls follow,
 * which reads the file and calls file again, so the included lines land exactly where the include
 * stood. open_ and bytes_ are shared by the whole descent: the first stops circles and deep
 * nesting, the second limits the total text. The first mistake ends the reading, with its place in
 * error_.
 */
#include "testbench/file/source_lines.h"

#include <cctype>
#include <filesystem>

namespace velmo::testbench {

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// A physical line without its comment: `;` anywhere, or a `$` standing
// alone, after a blank (or at the start) and before one (or at the end),
// so that names such as a$b and $end stay whole; not inside double quotes.
std::string withoutComment(const std::string& s) {
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        if (quoted) continue;
        const bool dollar = s[i] == '$' && (i == 0 || blank(s[i - 1])) && (i + 1 == s.size() || blank(s[i + 1]));
        if (s[i] == ';' || dollar) return s.substr(0, i);
    }
    return s;
}

std::string trimLeft(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    return s.substr(i);
}

// The blank-separated words of a line, a quoted word without its quotes.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        // A quote opens a quoted word only at the word's start; inside a word it is an ordinary
        // character.
        const char quote = text[i] == '"' || text[i] == '\'' ? text[i] : 0;
        if (quote != 0) {
            const size_t close = text.find(quote, i + 1);
            // Without a closing quote the word runs to the end of the line; i then passes the end,
            // which the loop test allows for.
            const size_t end = close == std::string::npos ? text.size() : close;
            words.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const size_t from = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        words.push_back(text.substr(from, i - from));
    }
    return words;
}

std::string normalPath(const std::string& path) {
    // This works on the text of the path alone, so sub/../a.inc and a.inc compare equal, while
    // links in the file system are not resolved.
    return std::filesystem::path(path).lexically_normal().generic_string();
}

// name must not be empty, as name[0] is read at once; follow checks that first. A relative name
// takes the folder of the file that names it: models.lib in decks/top.cir becomes
// decks/models.lib.
std::string besideFile(const std::string& file, const std::string& name) {
    const bool absolute = name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':');
    if (absolute) return name;
    const size_t separator = file.find_last_of("\\/");
    return separator == std::string::npos ? name : file.substr(0, separator + 1) + name;
}

class Reader {
public:
    // The arguments are held by reference and must outlive the Reader.
    Reader(const SourceReader& read, BenchSource& out, Diagnostic& error) : read_(read), out_(out), error_(error) {}

    // The lines of `text`, the file `path`; only those of `section` when
    // it is not empty (a file .lib reads). `chain`: how the bench reached
    // it, innermost first.
    bool file(const std::string& path, const std::string& text, const std::vector<DiagnosticNote>& chain,
              const std::string& section, bool deck);
    bool deck(const std::string& path, const std::string& text) {
        bytes_ = text.size();
        // The bench is itself on the open list, so an include that leads back to it is caught like
        // any other circle.
        open_.push_back(normalPath(path));
        return file(path, text, {}, "", true);
    }

private:
    bool fail(const SourceLine& at, const std::string& text) {
        error_ = sourceError(at, "bad-bench-line", text);
        return false;
    }
    // `.include NAME` or `.lib NAME SECTION` at `at`.
    bool follow(const SourceLine& at, const std::string& name, const std::string& section);
    // A file counts each time it is read, so including one file many times uses up the limit as
    // well.
    bool budget(const SourceLine& at, size_t bytes) {
        bytes_ += bytes;
        return bytes_ <= kMaxSourceBytes ||
               fail(at, "the bench and the files it includes are larger than 64 MiB together");
    }

    const SourceReader& read_;
    BenchSource& out_;
    Diagnostic& error_;
    size_t bytes_ = 0;
    std::vector<std::string> open_;   // the files on the way to the one being read, normalised
};

bool Reader::file(const std::string& path, const std::string& text, const std::vector<DiagnosticNote>& chain,
                  const std::string& section, bool deck) {
    // Physical lines, joined where a '+' line continues the one before.
    std::vector<SourceLine> lines;
    // Notepad begins a UTF-8 file with a byte order mark.
    size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string physical = text.substr(start, end - start);
        if (!physical.empty() && physical.back() == '\r') physical.pop_back();
        start = end + 1;
        // Skipped lines are counted too, so the numbers match those an editor shows.
        ++number;
        const std::string line = trimLeft(physical);
        // Comment and blank lines are dropped before the '+' test, so they may stand between a
        // line and its continuation.
        if (line.empty() || line[0] == '*') continue;
        const std::string body = withoutComment(line);
        if (body.empty()) continue;
        if (body[0] == '+') {
            if (lines.empty()) return fail({path, number, "", chain}, "a '+' line continues nothing");
            // A blank takes the place of the '+', so the last word above and the first word here
            // do not run together.
            lines.back().text += " " + body.substr(1);
            continue;
        }
        // A byte order mark stands before the first line's first column.
        const size_t before = physical.size() - line.size() + (number == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
        lines.push_back({path, number, body, chain, deck && number == 1, static_cast<int>(before) + 1, body.size()});
    }

    // Points into lines, which does not change during the loop, so it stays valid for the message
    // after it.
    const SourceLine* control = nullptr;   // the open .control line
    bool inSection = false, found = false;
    for (const SourceLine& l : lines) {
        const std::vector<std::string> words = wordsOf(l.text);
        const std::string head = words.empty() ? std::string() : lower(words[0]);
        // Inside the block everything up to .endc is passed over, a .end or an .include among it.
        if (control != nullptr) {
            if (head == ".endc") control = nullptr;
            continue;
        }
        if (head == ".control" && words.size() == 1) {
            control = &l;
            Diagnostic note = sourceError(l, "control-block-skipped",
                                          "the .control block is skipped: the bench runs the deck's analyses "
                                          "and .meas lines, not ngspice's commands");
            // sourceError builds the record with its place; the id makes it a note, and reading
            // goes on.
            note.id = DiagnosticId::Note;
            out_.notes.push_back(std::move(note));
            continue;
        }
        if (head == ".endc") return fail(l, ".endc without a .control before it");
        if (!section.empty()) {
            // A library: only the lines of the wanted section count.
            if (head == ".lib" && words.size() == 2) {
                // Only the wanted section refuses a new one before its .endl. The wanted name may
                // come more than once, and the lines of each such section are kept.
                if (inSection) return fail(l, "section " + words[1] + " begins inside section " + section);
                inSection = lower(words[1]) == lower(section);
                found = found || inSection;
                continue;
            }
            if (head == ".endl") {
                inSection = false;
                continue;
            }
            // Standing before the tests below, this means that a .end or an .include outside the
            // wanted section has no effect.
            if (!inSection) continue;
        } else if (head == ".endl" || (head == ".lib" && words.size() == 2)) {
            return fail(l, head == ".endl" ? ".endl without a .lib section before it"
                                           : ".lib wants a file and a section, e.g. .lib models.lib typical; "
                                             ".lib SECTION begins a section only in a file that .lib reads");
        }
        // Ends this file only; the file that included it goes on after its include line.
        if (head == ".end") break;
        if (head == ".include" || head == ".inc") {
            if (words.size() != 2) return fail(l, ".include wants one file, e.g. .include stimuli.inc");
            if (!follow(l, words[1], "")) return false;
            continue;
        }
        if (head == ".lib") {
            if (words.size() != 3) return fail(l, ".lib wants a file and a section, e.g. .lib models.lib typical");
            if (!follow(l, words[1], words[2])) return false;
            continue;
        }
        out_.lines.push_back(l);
    }
    if (control != nullptr) return fail(*control, ".control has no .endc");
    if (!section.empty() && !found) return fail({path, 0, "", chain}, path + " has no section " + section);
    return true;
}

bool Reader::follow(const SourceLine& at, const std::string& name, const std::string& section) {
    if (name.empty()) return fail(at, "the file to include has no name");
    const std::string path = besideFile(at.file, name);
    // The including line goes in front of its own chain, which keeps the innermost include first.
    std::vector<DiagnosticNote> chain{{at.file, at.line, -1, "included from here"}};
    chain.insert(chain.end(), at.includedFrom.begin(), at.includedFrom.end());
    const std::string normal = normalPath(path);
    // The test comes before the file is read, so a circle is reported at the line that closes it,
    // with the whole way written out.
    for (const std::string& open : open_)
        if (open == normal) {
            std::string way;
            for (const std::string& file : open_) way += file + " -> ";
            return fail(at, "the includes come back to " + path + ": " + way + normal);
        }
    // open_ also holds the bench, so its size is 1 at the first include. The sixteenth level is
    // still read; the seventeenth is refused.
    if (static_cast<int>(open_.size()) > kMaxIncludeDepth)
        return fail(at, "includes nest deeper than " + std::to_string(kMaxIncludeDepth));
    std::string text, why;
    if (!read_(path, text, why)) return fail(at, "cannot read " + path + ": " + why);
    if (!budget(at, text.size())) return false;
    open_.push_back(normal);
    const bool ok = file(path, text, chain, section, false);
    // Only files on the current way stay listed, so a file may be included twice, one after the
    // other, without counting as a circle.
    open_.pop_back();
    return ok;
}

}  // namespace

Diagnostic sourceError(const SourceLine& at, const std::string& code, const std::string& text) {
    Diagnostic d;
    d.file = at.file;
    d.line = at.line > 0 ? at.line : -1;
    d.code = code;
    d.text = text;
    d.notes = at.includedFrom;
    return d;
}

bool readSourceLines(const std::string& path, const std::string& text, const SourceReader& read, BenchSource& out,
                     Diagnostic& error) {
    // out starts empty; after a failure it may hold the lines and notes gathered before the
    // mistake.
    out = BenchSource{};
    if (text.size() > kMaxSourceBytes) {
        error = sourceError({path, 0, "", {}}, "bad-bench-line", "the bench is larger than 64 MiB");
        return false;
    }
    return Reader(read, out, error).deck(path, text);
}

}  // namespace velmo::testbench
