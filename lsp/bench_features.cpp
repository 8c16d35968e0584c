// Answers about a bench: its diagnostics from the bench reader (with the
// parts' script errors at their X lines), and hover, completion and
// definitions from the words of the line under the cursor and the
// interface of the part's script.
#include <algorithm>
#include <cctype>
#include <set>

#include "lsp/features.h"
#include "lsp/reference.h"
#include "testbench/bench_check.h"

namespace velmo::lsp {

namespace {

struct Word {
    std::string text;
    size_t start = 0;  // byte offset in the line
};

// The words of a bench line up to its `;` comment, split at blanks.
std::vector<Word> wordsOf(const std::string& line) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ';') break;
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        const size_t start = i;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') ++i;
            if (i < line.size()) ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ';') ++i;
        }
        words.push_back({line.substr(start, i - start), start});
    }
    return words;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The bench's folder, for its parts' scripts.
std::string directoryOf(const Document& doc) {
    const std::string path = pathOfUri(doc.uri()).value_or("");
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool isPartLine(const std::vector<Word>& words) {
    return !words.empty() && (words[0].text[0] == 'X' || words[0].text[0] == 'x');
}

// The script word of an X line: the second word, unless it connects a pin
// or starts the properties.
const Word* scriptWord(const std::vector<Word>& words) {
    if (!isPartLine(words) || words.size() < 2) return nullptr;
    const Word& w = words[1];
    if (w.text.find('=') != std::string::npos || lower(w.text) == "params:") return nullptr;
    return &w;
}

// A script's text: the open buffer if there is one, else the file.
std::optional<std::string> scriptText(const std::string& path, const Server& server) {
    std::optional<std::string> text = server.openText(path);
    return text ? text : readScriptFile(path);
}

// A part's script, analysed.
struct PartScript {
    std::string path;
    ScriptAnalysis analysis;
    bool found = false;
};

PartScript partScript(const Document& doc, const std::vector<Word>& words, const Server& server) {
    PartScript part;
    const Word* script = scriptWord(words);
    if (!script) return part;
    std::string name = script->text;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    part.path = name.starts_with('/') ? name : directoryOf(doc) + name;
    const std::optional<std::string> text = scriptText(part.path, server);
    if (!text) return part;
    part.analysis = analyzeScript(*text);
    part.found = true;
    return part;
}

// The word under a byte offset of the line, and its index; -1 for none.
int wordIndexAt(const std::vector<Word>& words, size_t offset) {
    for (size_t i = 0; i < words.size(); ++i)
        if (offset >= words[i].start && offset <= words[i].start + words[i].text.size()) return static_cast<int>(i);
    return -1;
}

// Net names used on the bench's lines: the right sides of X lines' PIN=NET
// and the first argument of the stimuli and pull lines.
std::set<std::string> netsOf(const Document& doc) {
    std::set<std::string> nets;
    static const std::set<std::string> kNetFirst = {".clock", ".level", ".pattern", ".pulse", ".pullup", ".pulldown"};
    for (int64_t l = 0; l < doc.lineCount(); ++l) {
        const std::vector<Word> words = wordsOf(doc.lineText(l));
        if (words.empty() || words[0].text[0] == '*') continue;
        if (isPartLine(words)) {
            for (const Word& w : words) {
                if (lower(w.text) == "params:") break;
                const size_t eq = w.text.find('=');
                if (eq != std::string::npos && eq + 1 < w.text.size()) nets.insert(w.text.substr(eq + 1));
            }
        } else if (kNetFirst.contains(lower(words[0].text))) {
            for (size_t i = 1; i < words.size(); ++i) {
                if (words[i].text.find('=') != std::string::npos) continue;
                nets.insert(words[i].text);
                if (lower(words[0].text) != ".pullup" && lower(words[0].text) != ".pulldown") break;
            }
        }
    }
    return nets;
}

Json completionItem(const std::string& label, int kind, const std::string& detail) {
    Json item{{"label", label}, {"kind", kind}};
    if (!detail.empty()) item["detail"] = detail;
    return item;
}

// Pin names of a script as an X line connects them: a pin array as its
// bus form.
std::vector<std::string> pinNames(const ScriptAnalysis& a) {
    std::vector<std::string> pins;
    for (const Declaration& d : a.declarations) {
        if (d.kind != SymbolKind::Pin && d.kind != SymbolKind::Node && d.kind != SymbolKind::Power) continue;
        pins.push_back(d.isArray ? d.boundTo + "[" + std::to_string(d.high) + ":" + std::to_string(d.low) + "]"
                                 : d.boundTo);
    }
    return pins;
}

// The script's declaration of the pin that an X line's word connects
// (PIN=NET, with the cursor on PIN), or null.
const Declaration* pinUnder(const std::vector<Word>& words, int index, size_t offset, const ScriptAnalysis& a) {
    const std::string& word = words[static_cast<size_t>(index)].text;
    const size_t eq = word.find('=');
    if (eq == std::string::npos || offset > words[static_cast<size_t>(index)].start + eq) return nullptr;
    std::string pin = word.substr(0, std::min(eq, word.find('[')));
    for (char& c : pin) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Declaration& d : a.declarations) {
        if (d.kind != SymbolKind::Pin && d.kind != SymbolKind::Node && d.kind != SymbolKind::Power) continue;
        std::string bound = d.boundTo;
        for (char& c : bound) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Q3 names element 3 of the pin array Q.
        const bool element = d.isArray && pin.starts_with(bound) && pin.size() > bound.size() &&
                             std::all_of(pin.begin() + static_cast<long>(bound.size()), pin.end(),
                                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        if (bound == pin || element) return &d;
    }
    return nullptr;
}

}  // namespace

Json benchDiagnostics(const Document& doc, const Server& server) {
    const std::string path = pathOfUri(doc.uri()).value_or(doc.uri());
    const testbench::BenchCheck check = testbench::checkBenchText(
        path, doc.text(), [&server](const std::string& script) { return scriptText(script, server); });
    Json out = Json::array();
    for (const Diagnostic& d : check.diagnostics) {
        Json item{{"range", lineRange(doc, d.line)}, {"severity", 1}, {"source", "velmo"}, {"message", d.text}};
        if (!d.code.empty()) item["code"] = d.code;
        Json related = Json::array();
        for (const DiagnosticNote& note : d.notes) {
            const Json at = positionJson({std::max(note.line, 1) - 1, std::max(note.column, 1) - 1});
            related.push_back({{"location", {{"uri", uriOfPath(note.file)}, {"range", {{"start", at}, {"end", at}}}}},
                               {"message", note.text}});
        }
        if (!related.empty()) item["relatedInformation"] = std::move(related);
        out.push_back(std::move(item));
    }
    return out;
}

Json benchHover(const Document& doc, Position at, const Server& server) {
    const std::string line = doc.lineText(at.line);
    const std::vector<Word> words = wordsOf(line);
    const int index = wordIndexAt(words, static_cast<size_t>(doc.columnOf(at) - 1));
    if (index < 0) return nullptr;
    std::string text;
    if (index == 0) {
        const std::string first = lower(words[0].text);
        const ReferenceRow* row = benchReference(first.starts_with('.') ? first : first.substr(0, 1));
        if (!row) return nullptr;
        text = "```\n" + std::string(row->written) + "\n```\n" + std::string(row->text);
    } else if (const Word* script = scriptWord(words); script && index == 1) {
        const PartScript part = partScript(doc, words, server);
        if (!part.found) return nullptr;
        text = "`" + part.path + "`\n\npins: ";
        const std::vector<std::string> pins = pinNames(part.analysis);
        for (size_t i = 0; i < pins.size(); ++i) text += (i ? ", " : "") + pins[i];
        std::string properties;
        for (const Declaration& d : part.analysis.declarations)
            if (d.kind == SymbolKind::Property)
                properties += (properties.empty() ? "" : ", ") + d.boundTo + " = " + d.defaultText;
        if (!properties.empty()) text += "\n\nproperties: " + properties;
    } else if (isPartLine(words)) {
        const PartScript part = partScript(doc, words, server);
        const Declaration* d = part.found ? pinUnder(words, index, static_cast<size_t>(doc.columnOf(at) - 1),
                                                     part.analysis)
                                          : nullptr;
        if (!d) return nullptr;
        text = describeDeclaration(*d);
    } else {
        return nullptr;
    }
    return {{"contents", {{"kind", "markdown"}, {"value", text}}}};
}

Json benchCompletion(const Document& doc, Position at, const Server& server) {
    const std::string line = doc.lineText(at.line);
    const size_t cursor = std::min(line.size(), static_cast<size_t>(doc.columnOf(at) - 1));
    const std::vector<Word> words = wordsOf(line.substr(0, cursor));
    const bool typing = cursor > 0 && line[cursor - 1] != ' ' && line[cursor - 1] != '\t';
    const size_t done = typing && !words.empty() ? words.size() - 1 : words.size();
    Json items = Json::array();
    // LSP CompletionItemKind: Keyword 14, Field 5, Property 10, Value 12, File 17.
    if (done == 0) {
        for (const ReferenceRow& row : referenceRows()) {
            if (row.table != ReferenceTable::BenchLines) continue;
            const std::string word(row.words);
            // Element letters are offered as they are usually written.
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
            const std::string label = word.starts_with('.') ? word : std::string(1, letter);
            items.push_back(completionItem(label, 14, std::string(row.written)));
        }
        return {{"isIncomplete", false}, {"items", std::move(items)}};
    }
    const std::string typed = typing ? words.back().text : "";
    auto nets = [&] {
        for (const std::string& net : netsOf(doc)) items.push_back(completionItem(net, 12, "net"));
    };
    if (isPartLine(words)) {
        bool inParams = false;
        for (size_t i = 0; i < done; ++i) inParams |= lower(words[i].text) == "params:";
        const PartScript part = partScript(doc, wordsOf(line), server);
        if (inParams) {
            for (const Declaration& d : part.analysis.declarations)
                if (d.kind == SymbolKind::Property)
                    items.push_back(completionItem(d.boundTo + "=", 10, d.type + " default " + d.defaultText));
        } else if (const size_t eq = typed.find('='); eq != std::string::npos) {
            nets();
            // Each net item replaces only what follows the '='.
            for (Json& item : items) item["filterText"] = typed.substr(0, eq + 1) + item["label"].get<std::string>();
            for (Json& item : items) item["insertText"] = typed.substr(0, eq + 1) + item["label"].get<std::string>();
        } else {
            for (const std::string& pin : pinNames(part.analysis)) items.push_back(completionItem(pin + "=", 5, "pin"));
            items.push_back(completionItem("PARAMS:", 14, "the part's properties follow"));
        }
        return {{"isIncomplete", false}, {"items", std::move(items)}};
    }
    nets();
    return {{"isIncomplete", false}, {"items", std::move(items)}};
}

Json benchDefinition(const Document& doc, Position at, const Server& server) {
    const std::vector<Word> words = wordsOf(doc.lineText(at.line));
    const size_t offset = static_cast<size_t>(doc.columnOf(at) - 1);
    const int index = wordIndexAt(words, offset);
    if (index < 1 || !isPartLine(words)) return nullptr;
    const PartScript part = partScript(doc, words, server);
    if (!part.found) return nullptr;
    const Json top = positionJson({0, 0});
    if (index == 1 && scriptWord(words))
        return {{"uri", uriOfPath(part.path)}, {"range", {{"start", top}, {"end", top}}}};
    const Declaration* d = pinUnder(words, index, offset, part.analysis);
    if (!d) return nullptr;
    const Json from = positionJson({d->at.line - 1, d->at.column - 1});
    const Json to = positionJson({d->at.line - 1, d->at.endColumn - 1});
    return {{"uri", uriOfPath(part.path)}, {"range", {{"start", from}, {"end", to}}}};
}

Json benchSymbols(const Document& doc) {
    // LSP SymbolKind: Object 19 for parts, Event 24 for stimuli and checks,
    // Module 2 for the rest.
    Json out = Json::array();
    for (int64_t l = 0; l < doc.lineCount(); ++l) {
        const std::vector<Word> words = wordsOf(doc.lineText(l));
        if (words.empty() || words[0].text[0] == '*' || words[0].text[0] == '+') continue;
        const std::string first = lower(words[0].text);
        std::string name = words[0].text;
        if (first.starts_with('.') && words.size() > 1) name += " " + words[1].text;
        const int kind = isPartLine(words) ? 19 : first == ".check" || !first.starts_with('.') ? 24 : 2;
        const Json range = lineRange(doc, static_cast<int32_t>(l + 1));
        out.push_back({{"name", name}, {"kind", kind}, {"range", range}, {"selectionRange", range}});
    }
    return out;
}

}  // namespace velmo::lsp
