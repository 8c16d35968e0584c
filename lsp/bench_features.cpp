// Answers about a bench: its diagnostics from the bench reader (with the
// parts' script errors at their X lines), and hover, completion and
// definitions from the words of the line under the cursor and the
// interface of the part's script.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "lsp/bench_nets.h"
#include "lsp/bench_words.h"
#include "lsp/features.h"
#include "lsp/reference.h"
#include "testbench/bench_check.h"

namespace velmo::lsp {

namespace {

// The bench's folder, for its parts' scripts.
std::string directoryOf(const Document& doc) {
    // A URI that is not a file URI gives an empty path and so an empty folder. The slash stays in
    // the result, so a script's name can be appended directly: `/work/top.cir` gives `/work/`.
    const std::string path = pathOfUri(doc.uri()).value_or("");
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A script's text: the open buffer if there is one, else the file.
std::optional<std::string> scriptText(const std::string& path, const Server& server) {
    // The buffer comes first so that unsaved edits of a script count in the bench's answers.
    std::optional<std::string> text = server.openText(path);
    return text ? text : readScriptFile(path);
}

// A part's script, analysed.
struct PartScript {
    // Filled in as soon as the X line names a script, even if its text cannot be read.
    std::string path;
    ScriptAnalysis analysis;
    // True once the text was read and analysed; until then analysis is as default-constructed.
    bool found = false;
};

// Reads the script afresh at each call, so callers that need it for several pins of one line keep
// the result. An X line without a script word gives a part with an empty path and found false.
PartScript partScript(const Document& doc, const std::vector<Word>& words, const Server& server) {
    PartScript part;
    const Word* script = scriptWord(words);
    if (!script) return part;
    std::string name = script->text;
    // The word splitter leaves the quotes on a quoted name; the size test keeps a lone `"` from
    // counting as both its first and its last character.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    // A relative name is taken from the bench's folder, not from the server's working directory.
    part.path = name.starts_with('/') ? name : directoryOf(doc) + name;
    const std::optional<std::string> text = scriptText(part.path, server);
    if (!text) return part;
    part.analysis = analyzeScript(*text);
    part.found = true;
    return part;
}

// Net names used on the bench's lines, as written.
std::set<std::string> netsOf(const Document& doc) {
    // The set sorts the names and drops repeats, but `q` and `q[3:0]` stay two entries because the
    // range is part of the text.
    std::set<std::string> nets;
    for (const NetMention& m : netMentions(doc)) nets.insert(m.net);
    return nets;
}

// The .param lines' names and values, in the order of the bench.
std::vector<std::pair<std::string, std::string>> parametersOf(const Document& doc) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int64_t l = 0; l < doc.lineCount(); ++l) {
        const std::vector<Word> words = wordsOf(doc.lineText(l));
        if (words.empty() || lower(words[0].text) != ".param") continue;
        for (size_t i = 1; i < words.size(); ++i) {
            // Words without a name before the `=` are passed over. `.param r=10k c=1n` gives the
            // pairs r, 10k and c, 1n; the value is everything after the first `=`.
            const size_t eq = words[i].text.find('=');
            if (eq != std::string::npos && eq > 0) out.emplace_back(words[i].text.substr(0, eq), words[i].text.substr(eq + 1));
        }
    }
    return out;
}

// An empty detail is left out of the item instead of being sent as an empty string.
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
        // An array bound to Q with low 0 and high 3 becomes `Q[3:0]`, high bound first.
        pins.push_back(d.isArray ? d.boundTo + "[" + std::to_string(d.high) + ":" + std::to_string(d.low) + "]"
                                 : d.boundTo);
    }
    return pins;
}

// The script's declaration of a pin as an X line names it (Q, Q3, Q[3:0]),
// or null.
const Declaration* pinNamed(const std::string& name, const ScriptAnalysis& a) {
    // The range is cut off and both sides are put in upper case, so `q`, `Q` and `Q[3:0]` all find
    // the pin Q.
    std::string pin = netBase(name);
    for (char& c : pin) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Declaration& d : a.declarations) {
        if (d.kind != SymbolKind::Pin && d.kind != SymbolKind::Node && d.kind != SymbolKind::Power) continue;
        std::string bound = d.boundTo;
        for (char& c : bound) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Q3 names element 3 of the pin array Q.
        const bool element = d.isArray && pin.starts_with(bound) && pin.size() > bound.size() &&
                             std::all_of(pin.begin() + static_cast<long>(bound.size()), pin.end(),
                                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        // The first declaration that fits wins. With an array Q, `Q3` fits because only digits
        // follow the bound name; `QB` does not, and needs a declaration of its own.
        if (bound == pin || element) return &d;
    }
    return nullptr;
}

// The declaration of the pin that an X line's word connects (PIN=NET, with
// the cursor on PIN), or null.
const Declaration* pinUnder(const std::vector<Word>& words, int index, size_t offset, const ScriptAnalysis& a) {
    // The index must be that of a word, so callers rule out -1 first.
    const std::string& word = words[static_cast<size_t>(index)].text;
    // The cursor may stand on the name or on the `=` itself. With `Q=out` at offset 10, offsets 10
    // and 11 mean the pin Q, while 12 and above belong to the net and give null.
    const size_t eq = word.find('=');
    if (eq == std::string::npos || offset > words[static_cast<size_t>(index)].start + eq) return nullptr;
    return pinNamed(word.substr(0, eq), a);
}

Json locationOf(const Document& doc, int64_t line, size_t start, size_t length) {
    const auto l = static_cast<int32_t>(line + 1);
    const auto column = static_cast<int32_t>(start + 1);
    return {{"uri", doc.uri()}, {"range", rangeOf(doc, {l, column, column + static_cast<int32_t>(length)})}};
}

// The net a word of a bench line names at the cursor, its own name
// without a range; "" for none. On an X line only the NET of PIN=NET is a
// net, elsewhere the NET of NET=VALUE too (.check at 1u q=5).
std::string netUnder(const std::vector<Word>& words, int index, size_t offset, const std::vector<NetMention>& mentions) {
    const Word& w = words[static_cast<size_t>(index)];
    // Without `=` the whole word is the candidate. With one, the cursor's side of it decides, and
    // a cursor on the PIN side of an X line leaves the name empty.
    const size_t eq = w.text.find('=');
    std::string name;
    if (eq == std::string::npos) name = w.text;
    else if (offset > w.start + eq) name = w.text.substr(eq + 1);
    else if (!isPartLine(words)) name = w.text.substr(0, eq);
    name = netBase(name);
    if (name.empty()) return "";
    // A candidate counts only if the bench mentions it as a net somewhere. This keeps values,
    // times and keywords from being taken for nets, since the split above does not know what kind
    // of word it has cut. Ranges are ignored, so `q[3]` is found through a mention of `q[7:4]`.
    for (const NetMention& m : mentions)
        if (netBase(m.net) == name) return name;
    return "";
}

}  // namespace

Json benchDiagnostics(const Document& doc, const Server& server) {
    // A document without a file path is checked under its URI instead.
    const std::string path = pathOfUri(doc.uri()).value_or(doc.uri());
    // The check gets its scripts through scriptText, so errors in a part follow the script's open
    // buffer rather than the saved file.
    const testbench::BenchCheck check = testbench::checkBenchText(
        path, doc.text(), [&server](const std::string& script) { return scriptText(script, server); });
    Json out = Json::array();
    for (const Diagnostic& d : check.diagnostics) {
        Json item{{"severity", severityNumber(d.id)}, {"source", "velmo"}, {"message", d.text}};
        // A column of 0 or less means that no place within the line is known, and the whole line
        // is marked.
        item["range"] = d.column > 0 ? rangeOf(doc, {d.line, d.column, d.endColumn}) : lineRange(doc, d.line);
        if (!d.code.empty()) item["code"] = d.code;
        Json related = Json::array();
        for (const DiagnosticNote& note : d.notes) {
            // Notes count from 1 and the protocol from 0. The clamp to 1 turns a missing line or
            // column into the first one instead of -1. Start and end are the same point, since a
            // note has no end column here.
            const Json at = positionJson({std::max(note.line, 1) - 1, std::max(note.column, 1) - 1});
            related.push_back({{"location", {{"uri", uriOfPath(note.file)}, {"range", {{"start", at}, {"end", at}}}}},
                               {"message", note.text}});
        }
        // The member is added only when there are notes, so a plain diagnostic carries no empty
        // list.
        if (!related.empty()) item["relatedInformation"] = std::move(related);
        out.push_back(std::move(item));
    }
    return out;
}

Json benchHover(const Document& doc, Position at, const Server& server) {
    const std::string line = doc.lineText(at.line);
    const std::vector<Word> words = wordsOf(line);
    // columnOf counts bytes from 1, while the words carry offsets from 0.
    const int index = wordIndexAt(words, static_cast<size_t>(doc.columnOf(at) - 1));
    if (index < 0) return nullptr;
    std::string text;
    if (index == 0) {
        const std::string first = lower(words[0].text);
        // A dot line is looked up by its whole word, an element by its letter alone: `.TRAN` as
        // `.tran`, `R12` as `r`.
        const ReferenceRow* row = benchReference(first.starts_with('.') ? first : first.substr(0, 1));
        if (!row) return nullptr;
        text = "```\n" + std::string(row->written) + "\n```\n" + std::string(row->text);
    } else if (index == 1 && lower(words[0].text) == ".check") {
        // The kind of check: each of its forms.
        for (const ReferenceRow* row : benchCheckReferences(lower(words[1].text)))
            text += (text.empty() ? "" : "\n\n") + std::string("```\n") + std::string(row->written) + "\n```\n" +
                    std::string(row->text);
        // A word that matches no form of check leaves the text empty, and null then shows no
        // hover.
        if (text.empty()) return nullptr;
    } else if (const Word* script = scriptWord(words); script && index == 1) {
        // This branch takes the script's own word; the words after it fall to the next branch,
        // which describes the pin under the cursor.
        const PartScript part = partScript(doc, words, server);
        if (!part.found) return nullptr;
        text = "`" + part.path + "`\n\npins: ";
        const std::vector<std::string> pins = pinNames(part.analysis);
        for (size_t i = 0; i < pins.size(); ++i) text += (i ? ", " : "") + pins[i];
        std::string properties;
        // The properties are gathered apart from the text so that their heading appears only if
        // the script declares at least one.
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
        // Reached with the cursor on the PIN side of PIN=NET. The net side gives null, as pinUnder
        // refuses it.
        text = describeDeclaration(*d);
    } else {
        return nullptr;
    }
    return {{"contents", {{"kind", "markdown"}, {"value", text}}}};
}

Json benchCompletion(const Document& doc, Position at, const Server& server) {
    const std::string line = doc.lineText(at.line);
    // The cursor is held within the line because lineText drops a carriage return that columnOf
    // may still count.
    const size_t cursor = std::min(line.size(), static_cast<size_t>(doc.columnOf(at) - 1));
    // Only the text before the cursor is split, so the last word ends where the user is typing and
    // does not take in what follows.
    const std::vector<Word> words = wordsOf(line.substr(0, cursor));
    const bool typing = cursor > 0 && line[cursor - 1] != ' ' && line[cursor - 1] != '\t';
    // Counts the finished words. `R1 in ou` with the cursor at its end has two, as `ou` is still
    // being typed; with a blank after it there are three. Zero means that the first word of the
    // line is wanted.
    const size_t done = typing && !words.empty() ? words.size() - 1 : words.size();
    Json items = Json::array();
    // LSP CompletionItemKind: Keyword 14, Field 5, Property 10, Value 12, File 17.
    if (done == 0) {
        // The rows cover all reference tables, so those of the other tables are skipped.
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
    // A finished word exists from here on, which makes words[0] and words.back() valid below.
    const std::string typed = typing ? words.back().text : "";
    // LSP CompletionItemKind Constant 21.
    const std::string before = line.substr(0, cursor);
    // An open `{` with no `}` between it and the cursor means an expression, as in `R1 a b {2*`.
    // The last `{` is the one that counts, so a closed expression earlier in the line does not
    // bring up parameters.
    const size_t open = before.rfind('{');
    if ((open != std::string::npos && before.find('}', open) == std::string::npos) || lower(words[0].text) == ".step") {
        for (const auto& [name, value] : parametersOf(doc)) items.push_back(completionItem(name, 21, "= " + value));
        return {{"isIncomplete", false}, {"items", std::move(items)}};
    }
    auto nets = [&] {
        for (const std::string& net : netsOf(doc)) items.push_back(completionItem(net, 12, "net"));
    };
    if (isPartLine(words)) {
        // Only finished words are searched: PARAMS: starts the properties once the cursor is past
        // it and not while it is being typed.
        bool inParams = false;
        for (size_t i = 0; i < done; ++i) inParams |= lower(words[i].text) == "params:";
        // The whole line is split here, not just the part before the cursor, so the script's name
        // is read in full even if the cursor stands inside it. An unreadable script is not an
        // error: analysis keeps its default state and the fixed items are still offered.
        const PartScript part = partScript(doc, wordsOf(line), server);
        if (inParams) {
            for (const Declaration& d : part.analysis.declarations)
                if (d.kind == SymbolKind::Property)
                    items.push_back(completionItem(d.boundTo + "=", 10, d.type + " default " + d.defaultText));
        } else if (const size_t eq = typed.find('='); eq != std::string::npos) {
            // The list is still empty at this point, so the two loops below change net items
            // alone. With `Q=ou` typed, the net `out` keeps its label and gets `Q=out` as both
            // filter and insert text.
            nets();
            // Each net item replaces only what follows the '='.
            for (Json& item : items) item["filterText"] = typed.substr(0, eq + 1) + item["label"].get<std::string>();
            for (Json& item : items) item["insertText"] = typed.substr(0, eq + 1) + item["label"].get<std::string>();
        } else {
            // Pins already connected on the line are offered again. An array is offered in its bus
            // form, such as `Q[3:0]=`.
            for (const std::string& pin : pinNames(part.analysis)) items.push_back(completionItem(pin + "=", 5, "pin"));
            items.push_back(completionItem("PARAMS:", 14, "the part's properties follow"));
        }
        return {{"isIncomplete", false}, {"items", std::move(items)}};
    }
    // On the other lines the nets are offered at any later word, whether or not that word names a
    // net in this kind of line.
    nets();
    return {{"isIncomplete", false}, {"items", std::move(items)}};
}

// The lines that drive a net: its stimuli, bridges, masters and sources,
// and the part pins whose scripts drive them.
Json driversOf(const Document& doc, const std::string& net, const std::vector<NetMention>& mentions,
               const Server& server) {
    Json out = Json::array();
    // An X line gives one mention for each connected pin, so its script is read and analysed once
    // here and shared by those mentions.
    std::map<int64_t, PartScript> parts;  // by line
    for (const NetMention& m : mentions) {
        // The caller passes a net without its range, and a line that drives just `q[3]` counts as
        // a driver of `q`.
        if (netBase(m.net) != net) continue;
        bool drives = m.role == NetRole::Drives;
        if (m.role == NetRole::PartPin) {
            auto part = parts.find(m.line);
            if (part == parts.end()) part = parts.emplace(m.line, partScript(doc, wordsOf(doc.lineText(m.line)), server)).first;
            const Declaration* pin = part->second.found ? pinNamed(m.pin, part->second.analysis) : nullptr;
            // A pin used both ways counts as a driver too. A missing script or an unknown pin
            // counts as none.
            drives = pin && (pin->use == PinUse::Output || pin->use == PinUse::Both);
        }
        if (drives) out.push_back(locationOf(doc, m.line, m.start, m.length));
    }
    return out;
}

Json benchDefinition(const Document& doc, Position at, const Server& server) {
    const std::vector<Word> words = wordsOf(doc.lineText(at.line));
    const size_t offset = static_cast<size_t>(doc.columnOf(at) - 1);
    const int index = wordIndexAt(words, offset);
    // The first word is the line's own name or keyword and has no definition to go to.
    if (index < 1) return nullptr;
    const std::vector<NetMention> mentions = netMentions(doc);
    // Nets come first. If nothing drives the net, the search goes on below, where an X line can
    // still lead to its script or to a pin's declaration.
    if (const std::string net = netUnder(words, index, offset, mentions); !net.empty()) {
        Json drivers = driversOf(doc, net, mentions, server);
        if (!drivers.empty()) return drivers;
    }
    if (!isPartLine(words)) return nullptr;
    const PartScript part = partScript(doc, words, server);
    if (!part.found) return nullptr;
    const Json top = positionJson({0, 0});
    // The script's word has no single declaration, so the answer is the top of its file.
    if (index == 1 && scriptWord(words))
        return {{"uri", uriOfPath(part.path)}, {"range", {{"start", top}, {"end", top}}}};
    const Declaration* d = pinUnder(words, index, offset, part.analysis);
    if (!d) return nullptr;
    // The place lies in the script and not in this document, so it is turned into a position
    // directly from its 1-based line and columns instead of through rangeOf.
    const Json from = positionJson({d->at.line - 1, d->at.column - 1});
    const Json to = positionJson({d->at.line - 1, d->at.endColumn - 1});
    return {{"uri", uriOfPath(part.path)}, {"range", {{"start", from}, {"end", to}}}};
}

Json benchReferences(const Document& doc, Position at) {
    const std::vector<Word> words = wordsOf(doc.lineText(at.line));
    const size_t offset = static_cast<size_t>(doc.columnOf(at) - 1);
    const int index = wordIndexAt(words, offset);
    Json out = Json::array();
    // No word, or the line's first word, gives an empty list here, where hover and definition give
    // null.
    if (index < 1) return out;
    const std::vector<NetMention> mentions = netMentions(doc);
    // Empty if the cursor is on no net; the loop then adds nothing.
    const std::string net = netUnder(words, index, offset, mentions);
    for (const NetMention& m : mentions)
        if (!net.empty() && netBase(m.net) == net) out.push_back(locationOf(doc, m.line, m.start, m.length));
    return out;
}

Json benchSymbols(const Document& doc) {
    // LSP SymbolKind: Object 19 for parts, Event 24 for stimuli and checks,
    // Module 2 for the rest.
    Json out = Json::array();
    for (int64_t l = 0; l < doc.lineCount(); ++l) {
        const std::vector<Word> words = wordsOf(doc.lineText(l));
        // Comment lines and `+` continuation lines get no entry of their own.
        if (words.empty() || words[0].text[0] == '*' || words[0].text[0] == '+') continue;
        const std::string first = lower(words[0].text);
        std::string name = words[0].text;
        // A dot line takes in its second word to tell it from others of its kind: `.param r=10k`
        // appears as `.param r=10k`, whereas `R1 a b 10k` appears as `R1`.
        if (first.starts_with('.') && words.size() > 1) name += " " + words[1].text;
        // The order of the tests matters: `X1` is a part before it is a line without a dot.
        // `.check` gives 24 and so does `V1`, while `.tran` gives 2.
        const int kind = isPartLine(words) ? 19 : first == ".check" || !first.starts_with('.') ? 24 : 2;
        const Json range = lineRange(doc, static_cast<int32_t>(l + 1));
        out.push_back({{"name", name}, {"kind", kind}, {"range", range}, {"selectionRange", range}});
    }
    // Each net once, where the bench first names it (Variable 13).
    std::set<std::string> named;
    for (const NetMention& m : netMentions(doc)) {
        const std::string net = netBase(m.net);
        // insert reports false for a name already in the set, so `q[3]` after `q[7:4]` adds no
        // second entry for `q`.
        if (!named.insert(net).second) continue;
        const Json range = locationOf(doc, m.line, m.start, m.length)["range"];
        out.push_back({{"name", net}, {"detail", "net"}, {"kind", 13}, {"range", range}, {"selectionRange", range}});
    }
    return out;
}

}  // namespace velmo::lsp
