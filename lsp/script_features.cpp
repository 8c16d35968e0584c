// Answers about a script, from its analysis and the reference table.
#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "lsp/features.h"
#include "lsp/reference.h"

namespace velmo::lsp {

namespace {

// LSP's DiagnosticSeverity, SymbolKind and CompletionItemKind numbers.
constexpr int kError = 1, kWarning = 2, kInformation = 3;

// The cast matters: a byte of 128 or more is negative where char is signed, and isalnum is
// undefined for that. In the default C locale such bytes are no word characters, so a word ends at
// non-ASCII text. As $ counts, $50 is one word and not a 50 behind a sign.
bool isWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The word around a byte column of a line, upper case; "" for none.
std::string wordAt(const std::string& line, int32_t column) {
    size_t at = static_cast<size_t>(std::max(column, 1) - 1);
    // An offset equal to the line's size is allowed: it is the cursor right behind the last
    // character, which still touches a word on its left.
    if (at > line.size()) return "";
    // Both ends start at the cursor and grow outwards, so a cursor at either edge of a word finds
    // it. In "IF A" column 3 gives offset 2; start moves back to 0, end stays at 2, and the word
    // is IF.
    size_t start = at, end = at;
    while (start > 0 && isWordCharacter(line[start - 1])) --start;
    while (end < line.size() && isWordCharacter(line[end])) ++end;
    return upper(line.substr(start, end - start));
}

// These numbers are not the ones scriptCompletion uses for its items: a pin is 8 here and 5 there,
// a property 7 here and 10 there. Take care not to carry one over to the other.
int symbolKindNumber(SymbolKind kind) {
    switch (kind) {
        case SymbolKind::Pin:
        case SymbolKind::Node:
        case SymbolKind::Power: return 8;        // Field
        case SymbolKind::Property: return 7;     // Property
        case SymbolKind::Control: return 14;     // Constant
        case SymbolKind::Variable: return 13;    // Variable
        case SymbolKind::Alias: return 13;       // Variable
        case SymbolKind::Label: return 20;       // Key
        case SymbolKind::Handler: return 24;     // Event
        case SymbolKind::Bus: return 11;         // Interface
    }
    return 13;
}

}  // namespace

int severityNumber(DiagnosticId id) {
    switch (id) {
        case DiagnosticId::CompileError:
        case DiagnosticId::RunError: return kError;
        case DiagnosticId::CompileWarning: return kWarning;
        // scriptDiagnostics skips this kind before it asks for a severity, so the number matters
        // to other callers alone.
        case DiagnosticId::OpenConstruct: return kInformation;
    }
    return kError;
}

// Builds a code block with the declaration, then a line of facts about it. With type INT, name N
// and default text 0 the block reads INT N = 0; an array with low 0 and high 7 gets [0..7] behind
// its name. Without a type, the word for the kind takes its place.
std::string describeDeclaration(const Declaration& d) {
    std::string head = d.type.empty() ? std::string(symbolKindWord(d.kind)) : d.type;
    std::string out = "```velmo\n";
    // Handlers and buses are shown by a single field, the handler's name or the bus's type,
    // without array bounds or a default.
    if (d.kind == SymbolKind::Handler || d.kind == SymbolKind::Bus) {
        out += d.kind == SymbolKind::Bus ? d.type : d.name;
    } else {
        out.append(head).append(" ").append(d.name);
        // Appended piece by piece: GCC 12 warns falsely about the
        // temporaries of one long concatenation here.
        if (d.isArray)
            out.append("[").append(std::to_string(d.low)).append("..").append(std::to_string(d.high)).append("]");
        if (!d.defaultText.empty()) out.append(" = ").append(d.defaultText);
    }
    out += "\n```\n";
    out += std::string(symbolKindWord(d.kind)) + ", line " + std::to_string(d.at.line);
    if (d.kind == SymbolKind::Handler && d.endLine > d.at.line) out += " to " + std::to_string(d.endLine);
    // A binding is worth telling only when it differs from the declared name.
    if (!d.boundTo.empty() && d.boundTo != d.name) out += ", bound to " + d.boundTo;
    if (d.kind == SymbolKind::Pin) {
        static const char* const kUse[] = {"neither read nor driven", "read", "driven", "read and driven"};
        // The enum's numeric value is the index, so its values must run from 0 to 3 in the order
        // of these texts; a further value would read past the array.
        out += std::string(", ") + kUse[static_cast<int>(d.use)];
    }
    return out;
}

namespace {

std::string describe(const ReferenceRow& row) {
    return "```velmo\n" + std::string(row.written) + "\n```\n" + std::string(row.text);
}

Json completionItem(const std::string& label, int kind, const std::string& detail) {
    Json item{{"label", label}, {"kind", kind}};
    if (!detail.empty()) item["detail"] = detail;
    return item;
}

// The words of a line before a byte column, upper case.
std::vector<std::string> wordsBefore(const std::string& line, int32_t column) {
    std::vector<std::string> words;
    std::string current;
    // The 1-based column becomes a count of bytes to the left of the cursor. It is clamped at both
    // ends, so a column below 1 gives no words and one past the line gives the whole line.
    const size_t end = std::min(line.size(), static_cast<size_t>(std::max(column, 1) - 1));
    for (size_t i = 0; i < end; ++i) {
        if (isWordCharacter(line[i])) {
            current += static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
            continue;
        }
        if (!current.empty()) words.push_back(std::move(current));
        // A moved-from string holds an unspecified value, so it is cleared before the next word is
        // gathered.
        current.clear();
        // An apostrophe ends the scan: what follows it is no context for completion. The word
        // directly before it is already stored.
        if (line[i] == '\'') break;
    }
    // The word that runs up to the cursor has no separator behind it and is added here.
    // scriptCompletion takes it off again when it is still being typed.
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

}  // namespace

Json positionJson(const Position& p) { return {{"line", p.line}, {"character", p.character}}; }

// endColumn is the column after the last byte, which matches the protocol's exclusive range end.
// Both ends go through positionOf, as byte columns and UTF-16 characters part ways after non-ASCII
// text.
Json rangeOf(const Document& doc, const SourceSpan& span) {
    return {{"start", positionJson(doc.positionOf(span.line, span.column))},
            {"end", positionJson(doc.positionOf(span.line, span.endColumn))}};
}

Json lineRange(const Document& doc, int32_t line) {
    // A line below 1 falls back to the first line, so that the range stays valid. Note the two
    // countings below: positionOf wants the 1-based line, lineText and positionJson the 0-based
    // one. The size plus 1 is the column behind the last byte.
    const int32_t l = std::max(line, 1);
    return {{"start", positionJson({l - 1, 0})},
            {"end", positionJson(doc.positionOf(l, static_cast<int32_t>(doc.lineText(l - 1).size()) + 1))}};
}

// Reads the outline and not the full analysis, as this runs on every change of the text and needs
// neither uses nor token classes.
Json scriptDiagnostics(const Document& doc) {
    Json out = Json::array();
    const std::vector<Diagnostic>& all = doc.outline().diagnostics;
    for (const Diagnostic& d : all) {
        // A note is shown with the error it explains.
        if (d.id == DiagnosticId::OpenConstruct) continue;
        Json item{{"severity", severityNumber(d.id)}, {"source", "velmo"}, {"message", d.text}};
        // A column of 0 means the diagnostic has no place within its line, and the whole line is
        // marked.
        item["range"] = d.column > 0 ? rangeOf(doc, {d.line, d.column, d.endColumn}) : lineRange(doc, d.line);
        if (!d.code.empty()) item["code"] = d.code;
        // The notes travel inside their error, each with the range of its own line in the same
        // document, so the editor can lead from the error to the lines that explain it.
        Json related = Json::array();
        for (const DiagnosticNote& note : d.notes)
            related.push_back({{"location", {{"uri", doc.uri()}, {"range", lineRange(doc, note.line)}}},
                               {"message", note.text}});
        if (!related.empty()) item["relatedInformation"] = std::move(related);
        out.push_back(std::move(item));
    }
    return out;
}

Json scriptHover(const Document& doc, Position at) {
    // The full analysis is needed, since the cursor may be on a use of a name and the outline
    // holds the declarations without their uses.
    const ScriptAnalysis& a = doc.analysis();
    const int32_t column = doc.columnOf(at);
    const auto line = static_cast<int32_t>(at.line + 1);
    std::string text;
    // The script's own declarations come before the reference table: a variable that shares its
    // name with a built-in function shows its declaration. A negative index means no declaration,
    // and when the table has no row either, null tells the editor there is nothing to show.
    if (const int32_t d = declarationAt(a, line, column); d >= 0) {
        text = describeDeclaration(a.declarations[static_cast<size_t>(d)]);
    } else if (const ReferenceRow* row = scriptReference(wordAt(doc.lineText(at.line), column))) {
        text = describe(*row);
    } else {
        return nullptr;
    }
    return {{"contents", {{"kind", "markdown"}, {"value", text}}}};
}

Json scriptCompletion(const Document& doc, Position at) {
    const ScriptAnalysis& a = doc.outline();
    const std::string line = doc.lineText(at.line);
    std::vector<std::string> before = wordsBefore(line, doc.columnOf(at));
    // The word being typed is not context.
    const size_t typed = static_cast<size_t>(doc.columnOf(at) - 1);
    // Looks at the byte left of the cursor. In "GOTO LO" with the cursor at the end it is a
    // letter, so LO is dropped and GOTO decides what is offered. In "GOTO " it is a blank, so GOTO
    // is a finished word and stays.
    if (!before.empty() && typed > 0 && typed <= line.size() && isWordCharacter(line[typed - 1])) before.pop_back();
    const std::string last = before.empty() ? "" : before.back();

    // LSP CompletionItemKind: Function 3, Variable 6, Field 5, Property 10,
    // Keyword 14, Constant 21, Event 23, Reference 18.
    Json items = Json::array();
    // With any set, the kind passed in is ignored and labels are left out, as they make sense
    // after GOTO alone. Handlers and buses are left out in both cases.
    auto declared = [&](SymbolKind only, bool any) {
        for (const Declaration& d : a.declarations) {
            if (!any && d.kind != only) continue;
            if (d.kind == SymbolKind::Handler || d.kind == SymbolKind::Bus) continue;
            if (any && d.kind == SymbolKind::Label) continue;
            const int kind = d.kind == SymbolKind::Pin || d.kind == SymbolKind::Node ? 5
                             : d.kind == SymbolKind::Property                       ? 10
                             : d.kind == SymbolKind::Label                          ? 18
                                                                                    : 6;
            items.push_back(completionItem(d.name, kind, d.type + ", line " + std::to_string(d.at.line)));
        }
    };
    // A row's words that go on a statement another word starts: at a
    // statement's start they would not compile.
    static const std::set<std::string_view> kInsideStatement = {"THEN", "AFTER", "AT",   "TO",   "STEP",
                                                                "EVERY", "BOOT", "EVENT", "LIVE", "SENSE",
                                                                "UNIT", "ADDRESS", "REGISTERS", "BAUD"};
    // Splits a row into one item per word, all with the row's written form as detail. At a
    // statement's start "FOR TO STEP NEXT" offers FOR and NEXT, while TO and STEP are held back by
    // the set above.
    auto rows = [&](ReferenceTable table, int kind, bool statementStart = false) {
        for (const ReferenceRow& row : referenceRows()) {
            if (row.table != table) continue;
            std::string_view words = row.words;
            while (!words.empty()) {
                const size_t blank = words.find(' ');
                const std::string_view word = words.substr(0, blank);
                if (!statementStart || !kInsideStatement.contains(word))
                    items.push_back(completionItem(std::string(word), kind, std::string(row.written)));
                if (blank == std::string_view::npos) break;
                words.remove_prefix(blank + 1);
            }
        }
    };
    // The word before the cursor picks the list, and the first branch that fits wins. SLEEP leads
    // to the events when it is the only word before the cursor; elsewhere it falls to the last
    // branch, which offers the events among other things.
    if (last == "GOTO") {
        declared(SymbolKind::Label, false);
    } else if (last == "ON") {
        for (const char* w : {"BOOT", "EVENT", "TIMER"}) items.push_back(completionItem(w, 14, ""));
    } else if (last == "EVENT" || last == "WAIT" || (last == "SLEEP" && before.size() == 1)) {
        rows(ReferenceTable::Events, 23);
    } else if (before.empty() || last == "THEN" || last == "ELSE") {
        // A statement starts here.
        rows(ReferenceTable::Statements, 14, true);
        rows(ReferenceTable::Declarations, 14, true);
        // An assignment may start with the name itself, so the declared names belong at a
        // statement's start too.
        declared(SymbolKind::Variable, true);
    } else {
        rows(ReferenceTable::Functions, 3);
        rows(ReferenceTable::Names, 21);
        rows(ReferenceTable::Events, 23);
        declared(SymbolKind::Variable, true);
        for (const char* w : {"AND", "OR", "NOT", "MOD", "THEN", "TO", "STEP", "AFTER", "AT", "EVERY"})
            items.push_back(completionItem(w, 14, ""));
    }
    // Function items insert their parentheses' place too.
    for (Json& item : items)
        if (item["kind"] == 3) item["insertText"] = item["label"].get<std::string>();
    // Calling the list complete lets the editor narrow it by itself as more letters are typed,
    // without a new request.
    return {{"isIncomplete", false}, {"items", std::move(items)}};
}

Json scriptDefinition(const Document& doc, Position at) {
    const ScriptAnalysis& a = doc.analysis();
    const int32_t d = declarationAt(a, static_cast<int32_t>(at.line + 1), doc.columnOf(at));
    if (d < 0) return nullptr;
    return {{"uri", doc.uri()}, {"range", rangeOf(doc, a.declarations[static_cast<size_t>(d)].at)}};
}

Json scriptReferences(const Document& doc, Position at, bool includeDeclaration) {
    const ScriptAnalysis& a = doc.analysis();
    Json out = Json::array();
    const int32_t d = declarationAt(a, static_cast<int32_t>(at.line + 1), doc.columnOf(at));
    if (d < 0) return out;
    // Uses are matched by the index of their declaration and not by their text, so what the
    // analysis resolved decides. Without a declaration under the cursor the answer is an empty
    // array, not null.
    for (const Reference& r : a.references)
        if (r.declaration == d && (includeDeclaration || !r.isDeclaration))
            out.push_back({{"uri", doc.uri()}, {"range", rangeOf(doc, r.at)}});
    return out;
}

// All checks come before the first edit is made, so a refused name leaves with an exception and no
// partial answer.
Json scriptRename(const Document& doc, Position at, const std::string& newName) {
    const ScriptAnalysis& a = doc.analysis();
    const int32_t d = declarationAt(a, static_cast<int32_t>(at.line + 1), doc.columnOf(at));
    if (d < 0) throw RequestError{ErrorCode::RequestFailed, "no name to rename here"};
    const SymbolKind kind = a.declarations[static_cast<size_t>(d)].kind;
    if (kind == SymbolKind::Handler || kind == SymbolKind::Bus)
        throw RequestError{ErrorCode::RequestFailed, "a handler or bus has no name to rename"};
    // The first character is stricter than the rest: R2 passes, 2R does not, and $A does not
    // either, although $ is allowed further on.
    const bool startsWell =
        !newName.empty() && (std::isalpha(static_cast<unsigned char>(newName[0])) || newName[0] == '_');
    const bool valid = startsWell && std::all_of(newName.begin(), newName.end(), isWordCharacter);
    if (!valid) throw RequestError{ErrorCode::RequestFailed, newName + " is not a valid name"};
    // Names of built-in functions may be taken, other words of the table may not. The new name abs
    // passes; print is refused, and so is int, as the first row for INT is the declaration.
    if (scriptReference(upper(newName)) && scriptReference(upper(newName))->table != ReferenceTable::Functions)
        throw RequestError{ErrorCode::RequestFailed, newName + " is a reserved or predefined word"};
    Json edits = Json::array();
    // The declaration's own place is among the references and is not filtered out, so it is
    // renamed together with the uses.
    for (const Reference& r : a.references)
        if (r.declaration == d) edits.push_back({{"range", rangeOf(doc, r.at)}, {"newText", newName}});
    return {{"changes", {{doc.uri(), std::move(edits)}}}};
}

Json scriptSymbols(const Document& doc) {
    Json out = Json::array();
    for (const Declaration& d : doc.outline().declarations) {
        Json range = rangeOf(doc, d.at);
        // A declaration with a body reaches to the end of its last line, others keep the span of
        // the name. Both ranges begin at d.at, so the selection range lies within the full range,
        // as the protocol demands.
        if (d.endLine > d.at.line)
            range["end"] = positionJson(
                doc.positionOf(d.endLine, static_cast<int32_t>(doc.lineText(d.endLine - 1).size()) + 1));
        out.push_back({{"name", d.name},
                       {"detail", d.type},
                       {"kind", symbolKindNumber(d.kind)},
                       {"range", std::move(range)},
                       {"selectionRange", rangeOf(doc, d.at)}});
    }
    return out;
}

Json scriptFolding(const Document& doc) {
    Json out = Json::array();
    for (const FoldingBlock& f : doc.outline().folds)
        out.push_back({{"startLine", f.line - 1}, {"endLine", f.endLine - 1}});
    return out;
}

Json semanticTokenLegend() {
    // In the order of TokenClass.
    return {{"tokenTypes", {"keyword", "function", "macro", "parameter", "property", "variable", "label", "number",
                            "string", "comment", "operator"}},
            {"tokenModifiers", Json::array()}};
}

Json scriptSemanticTokens(const Document& doc) {
    Json data = Json::array();
    int64_t line = 0, character = 0;
    for (const ClassifiedToken& t : doc.analysis().tokens) {
        const Position start = doc.positionOf(t.at.line, t.at.column);
        const Position end = doc.positionOf(t.at.line, t.at.endColumn);
        // Empty tokens and those that do not end on their line are skipped before line and
        // character are updated, so the next difference counts from the last token really sent.
        if (end.line != start.line || end.character <= start.character) continue;
        data.push_back(start.line - line);
        data.push_back(start.line == line ? start.character - character : start.character);
        data.push_back(end.character - start.character);
        data.push_back(static_cast<int>(t.cls));
        data.push_back(0);
        line = start.line;
        character = start.character;
    }
    return {{"data", std::move(data)}};
}

Json scriptSignatureHelp(const Document& doc, Position at) {
    const std::string line = doc.lineText(at.line);
    size_t i = std::min(line.size(), static_cast<size_t>(doc.columnOf(at) - 1));
    // The innermost open parenthesis before the cursor, and the commas
    // since it.
    int depth = 0, commas = 0;
    // Walks left from the cursor; depth counts closed parentheses whose opening is still to come.
    // In "LIMIT(MAX(A, B), 0, " the two outer commas count, the one inside MAX is met at depth 1
    // and does not, and the walk stops at LIMIT's parenthesis with commas at 2.
    while (i > 0) {
        const char c = line[--i];
        if (c == ')') ++depth;
        if (c == '(' && depth-- == 0) break;
        if (c == ',' && depth == 0) ++commas;
    }
    // The decrement at the matching parenthesis leaves depth at −1, so 0 or more means the line's
    // start was reached without one. Calls opened on an earlier line are not looked for.
    if (depth >= 0) return nullptr;
    // i stands on the parenthesis, so the name is the word that ends right there. Plain grouping,
    // as in (A + B), has an empty name and gets no help.
    size_t start = i;
    while (start > 0 && isWordCharacter(line[start - 1])) --start;
    const ReferenceRow* row = scriptReference(upper(line.substr(start, i - start)));
    if (!row || row->table != ReferenceTable::Functions) return nullptr;
    // The parameters are the signature's words between its parentheses.
    const std::string written(row->written);
    Json parameters = Json::array();
    const size_t open = written.find('('), close = written.find(')');
    if (open != std::string::npos && close != std::string::npos) {
        std::string name;
        for (size_t k = open + 1; k <= close; ++k) {
            // The closing parenthesis ends the last parameter as a comma ends the others, which is
            // why the loop includes it. LIMIT(x, lo, hi) gives x, lo and hi. The labels are cut
            // from the signature itself, so that the editor can find and highlight them in it.
            if (k == close || written[k] == ',') {
                size_t a = name.find_first_not_of(" [");
                size_t b = name.find_last_not_of(" ]");
                if (a != std::string::npos) parameters.push_back({{"label", name.substr(a, b - a + 1)}});
                name.clear();
            } else {
                name += written[k];
            }
        }
    }
    const Json signature{{"label", written}, {"documentation", std::string(row->text)}, {"parameters", parameters}};
    // The comma count serves as the 0-based parameter index: after two commas in LIMIT the third
    // parameter, hi, is the active one.
    return {{"signatures", {signature}},
            {"activeSignature", 0},
            {"activeParameter", commas}};
}

}  // namespace velmo::lsp
