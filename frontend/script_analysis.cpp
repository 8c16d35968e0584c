// A script's analysis for an editor: the library's compile with an outline
// of its blocks and labels, then one pass over the same lexer's tokens that
// places every declaration and use, and the editor-only warnings that the
// compiled program shows (names never used, handlers never run).
#include "velmo/script_analysis.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "frontend/compile.h"
#include "frontend/compiler.h"
#include "frontend/lexer.h"
#include "frontend/operators.h"
#include "frontend/script_interface.h"
#include "program/events.h"
#include "program/program.h"

namespace velmo {

// The cases come from VELMO_SYMBOL_KINDS, so a kind added to that list gets its word here without
// an edit. The empty string is left for a value that is no listed kind.
const char* symbolKindWord(SymbolKind kind) {
    switch (kind) {
#define VELMO_SYMBOL_WORD(kind, word) \
    case SymbolKind::kind: return word;
        VELMO_SYMBOL_KINDS(VELMO_SYMBOL_WORD)
#undef VELMO_SYMBOL_WORD
    }
    return "";
}

namespace {

// How often the program reads and writes each variable.
struct Uses {
    // Both are indexed by variable index and sized to Program::variables, so an index of 0 or more
    // taken from the program needs no further check.
    std::vector<int32_t> reads, writes;
};

// Walks the whole expression tree; a null child ends a branch. An array element counts as a read
// of the array and, through its index expressions, of every variable used to pick the cell.
void countReads(const Expr* e, Uses& uses) {
    if (!e) return;
    if (e->kind == Expr::Var && e->var >= 0) ++uses.reads[static_cast<size_t>(e->var)];
    countReads(e->index1.get(), uses);
    countReads(e->index2.get(), uses);
    for (const ExprPtr& arg : e->args) countReads(arg.get(), uses);
}

// A target is written; its index expressions are read.
void countWrite(const Expr* target, Uses& uses) {
    if (!target) return;
    // Storing to A[I] adds one write of A and one read of I, but no read of A, so an array that is
    // only filled still shows zero reads.
    if (target->kind == Expr::Var && target->var >= 0) ++uses.writes[static_cast<size_t>(target->var)];
    countReads(target->index1.get(), uses);
    countReads(target->index2.get(), uses);
}

// Counts places in the program, not executions: a read inside a loop body counts once. Variable
// defaults and DATA items lie outside the code and are walked separately, or a variable used only
// there would look unread.
Uses countUses(const Program& program) {
    Uses uses{std::vector<int32_t>(program.variables.size()), std::vector<int32_t>(program.variables.size())};
    for (const Instr& s : program.code) {
        countWrite(s.target.get(), uses);
        countReads(s.expr1.get(), uses);
        countReads(s.expr2.get(), uses);
        countReads(s.expr3.get(), uses);
        for (const ExprPtr& item : s.items) {
            // READ stores into its items, so they are targets; the items of the other instructions
            // are expressions and are read.
            if (s.kind == Instr::Read) countWrite(item.get(), uses);
            else countReads(item.get(), uses);
        }
    }
    for (const ExprPtr& e : program.defaults) countReads(e.get(), uses);
    for (const ExprPtr& e : program.dataItems) countReads(e.get(), uses);
    // A bus block reads and drives its pins and its register array.
    auto both = [&](int32_t var) {
        if (var < 0) return;
        ++uses.reads[static_cast<size_t>(var)];
        ++uses.writes[static_cast<size_t>(var)];
    };
    if (program.i2c.declared) both(program.i2c.registers);
    std::vector<int32_t> busPins;
    if (program.i2c.declared) busPins.insert(busPins.end(), {program.i2c.sdaPin, program.i2c.sclPin});
    if (program.spi.declared)
        busPins.insert(busPins.end(), {program.spi.selectPin, program.spi.clockPin, program.spi.dataInPin,
                                       program.spi.dataOutPin});
    if (program.uart.declared) busPins.insert(busPins.end(), {program.uart.txPin, program.uart.rxPin});
    // The bus blocks hold pin numbers, not variable indexes, so each pin variable is matched by
    // the range it covers: firstPin 4 with 3 cells takes pins 4, 5 and 6. A variable without a pin
    // number is passed over, and a negative bus pin can match nothing.
    for (size_t v = 0; v < program.variables.size(); ++v) {
        const Variable& var = program.variables[v];
        if (var.cls != VarClass::Pin || var.firstPin < 0) continue;
        for (int32_t pin : busPins)
            if (pin >= var.firstPin && pin < var.firstPin + var.cellCount()) both(static_cast<int32_t>(v));
    }
    return uses;
}

SymbolKind kindOf(const Variable& v) {
    // Tested before the class, because a property also has a class of its own, which would
    // otherwise decide the kind.
    if (v.isProperty) return SymbolKind::Property;
    switch (v.cls) {
        case VarClass::Pin: return SymbolKind::Pin;
        case VarClass::Node: return SymbolKind::Node;
        case VarClass::Power: return SymbolKind::Power;
        case VarClass::Control: return SymbolKind::Control;
        case VarClass::Int:
        case VarClass::Float:
        case VarClass::Bool:
        case VarClass::String:
        case VarClass::Constant:
        case VarClass::EventId:
        case VarClass::Time:
        case VarClass::Random:
        case VarClass::TdScale:
        case VarClass::DateField: return SymbolKind::Variable;
    }
    return SymbolKind::Variable;
}

TokenClass classOf(SymbolKind kind) {
    switch (kind) {
        case SymbolKind::Pin:
        case SymbolKind::Node:
        case SymbolKind::Power: return TokenClass::Pin;
        case SymbolKind::Property:
        case SymbolKind::Control: return TokenClass::Property;
        case SymbolKind::Label: return TokenClass::Label;
        case SymbolKind::Variable:
        case SymbolKind::Alias:
        case SymbolKind::Handler:
        case SymbolKind::Bus: return TokenClass::Variable;
    }
    return TokenClass::Variable;
}

// The events only a bus block raises.
bool needsBus(std::string_view event, const Program& program) {
    // True only when the event belongs to a bus and that bus is not declared. An event outside
    // these three groups gives false, so its handler draws no warning.
    if (event.starts_with("EI_I2C")) return !program.i2c.declared;
    if (event.starts_with("EI_SPI")) return !program.spi.declared;
    if (event == "EI_UARTRX") return !program.uart.declared;
    return false;
}

// Works in two stages over shared state: outlineScript fills the program, the token list and the
// name tables, and placeEverything reads them. It keeps references to the text and to the
// analysis, and its tokens view the text, so both must outlive it and the text must not change
// meanwhile.
class Analyzer {
public:
    Analyzer(const std::string& text, ScriptAnalysis& into) : source(text), out(into) {}

    // The compile, the declarations, the warnings and the interface.
    void outlineScript();
    // Every use of a name and the class of every token, after outlineScript.
    void placeEverything();

private:
    // The columns come from the line's start, which the table of line
    // starts gives at once: every token of the script is placed.
    SourceSpan spanOf(size_t index) const {
        const TokenPlace place = placeOf(list, source, index);
        const int32_t line = list.tokens[index].line;
        // The line number is clamped into the table, which must not be empty. With a line start of
        // 20, a token at offset 24 of length 3 gets columns 5 to 8, the end being one past the
        // last byte. A token of length 0 still spans one column.
        const size_t start = lineStarts[std::min(static_cast<size_t>(std::max(line, 1) - 1), lineStarts.size() - 1)];
        if (place.offset == std::string::npos || place.offset < start) return {line, -1, -1};
        const auto column = static_cast<int32_t>(place.offset - start + 1);
        return {line, column, column + static_cast<int32_t>(std::max<size_t>(place.length, 1))};
    }
    // An index past the end gives the last token, so callers can look one or two tokens ahead
    // without a check. The list must not be empty, or size() - 1 wraps around.
    const Token& token(size_t index) const { return list.tokens[std::min(index, list.tokens.size() - 1)]; }
    bool startsLine(size_t index) const { return index == 0 || token(index - 1).kind == TokenKind::EndOfLine; }
    bool isOperator(size_t index, std::string_view s) const {
        return token(index).kind == TokenKind::Operator && token(index).text == s;
    }
    // The first token spelt `name` on `line`, the end of the list for none.
    size_t findOnLine(int32_t line, std::string_view name) const;
    // The source text of the tokens from `first` up to (not with) `end`.
    std::string textOf(size_t first, size_t end) const;

    int32_t declare(Declaration d, size_t at);
    void declareVariables();
    void declareAliases();
    void declareLabelsAndBlocks();
    void placeUses();
    void classifyComments();
    void warn(const Declaration& d, const char* code, std::string text);
    void warnUnused();

    const std::string& source;
    ScriptAnalysis& out;
    Program program;
    CompileOutline outline;
    TokenList list;
    std::vector<size_t> lineStarts;                           // byte offset of each line
    // Also takes the names that ALIAS introduces, unless a variable already has the name.
    // placeUses therefore resolves variables and aliases with one lookup.
    std::unordered_map<std::string, int32_t> byVariableName;  // declared name -> declaration
    std::map<std::string, int32_t> byLabel;                   // label -> declaration
    std::vector<int32_t> declarationOfVariable;               // variable index -> declaration
    // Kept apart from the declarations because interfaceOf takes them by variable index, and the
    // variables skipped by declareVariables have no declaration.
    std::vector<std::string> defaults;                        // variable index -> default as written
    std::vector<int32_t> unreachableHandlers;                 // declarations
    // The declarations' own places until the uses join them, so that the
    // outline shows no half-filled list.
    std::vector<Reference> references;
    bool lexed = false;  // the lexer took the script: there are tokens to place
};

size_t Analyzer::findOnLine(int32_t line, std::string_view name) const {
    // The binary search relies on the tokens standing in line order. Only the tokens of that one
    // line are then compared, and the first match wins.
    const auto first = std::lower_bound(list.tokens.begin(), list.tokens.end(), line,
                                        [](const Token& t, int32_t l) { return t.line < l; });
    for (auto it = first; it != list.tokens.end() && it->line == line; ++it)
        if (it->kind == TokenKind::Word && it->text == name) return static_cast<size_t>(it - list.tokens.begin());
    return list.tokens.size();
}

// Copies the source as written, with the spacing between the tokens and the quotes of a string.
// From a token at offset 10 to one at offset 16 of length 2 it takes 8 bytes. An empty range, or
// an end without a place, gives an empty string.
std::string Analyzer::textOf(size_t first, size_t end) const {
    if (first >= end) return "";
    const TokenPlace a = placeOf(list, source, first), b = placeOf(list, source, end - 1);
    if (a.offset == std::string::npos || b.offset == std::string::npos) return "";
    return source.substr(a.offset, b.offset + b.length - a.offset);
}

// Returns the declaration's position in out.declarations. The other tables keep that number rather
// than a pointer, since the vector moves its elements as it grows. With `at` at the end of the
// list the declaration is still added, but gets no place and no reference.
int32_t Analyzer::declare(Declaration d, size_t at) {
    if (at < list.tokens.size()) d.at = spanOf(at);
    const auto index = static_cast<int32_t>(out.declarations.size());
    out.declarations.push_back(std::move(d));
    if (at < list.tokens.size()) references.push_back({index, out.declarations.back().at, true});
    return index;
}

void Analyzer::declareVariables() {
    const Uses uses = countUses(program);
    // -1 stays for the variables skipped below, the built-in ones and the $ID ones.
    declarationOfVariable.assign(program.variables.size(), -1);
    defaults.assign(program.variables.size(), "");
    for (size_t v = 0; v < program.variables.size(); ++v) {
        const Variable& var = program.variables[v];
        // $ID variables are the compiler's own, for ON TIMER.
        if (var.builtin || var.name.starts_with('$')) continue;
        Declaration d;
        d.name = var.name;
        d.kind = kindOf(var);
        d.boundTo = var.pinName;
        d.isArray = var.isArray;
        d.low = var.low;
        d.high = var.high;
        d.reads = uses.reads[v];
        d.writes = uses.writes[v];
        if (d.kind == SymbolKind::Pin)
            d.use = d.reads > 0 ? (d.writes > 0 ? PinUse::Both : PinUse::Input)
                                : (d.writes > 0 ? PinUse::Output : PinUse::Unused);
        const size_t at = findOnLine(var.line, var.name);
        if (at < list.tokens.size()) {
            // The declaring word opens the statement; a default follows '='.
            size_t start = at;
            while (start > 0 && !startsLine(start)) --start;
            d.type = std::string(token(start).text);
            size_t n = at + 1;
            // An array's brackets stand between its name and the '=', so they are stepped over
            // before looking for a default.
            if (isOperator(n, "[")) {
                while (n < list.tokens.size() && !isOperator(n, "]") && token(n).kind != TokenKind::EndOfLine) ++n;
                ++n;
            }
            if (isOperator(n, "=")) {
                size_t end = ++n;
                // A comma inside parentheses belongs to the default. In = F(1, 2), B the depth is
                // 1 at the first comma and 0 at the second, so the text kept is F(1, 2).
                int depth = 0;
                for (; end < list.tokens.size() && token(end).kind != TokenKind::EndOfLine; ++end) {
                    if (isOperator(end, "(")) ++depth;
                    if (isOperator(end, ")")) --depth;
                    if (depth == 0 && (isOperator(end, ",") || isOperator(end, ":"))) break;
                }
                d.defaultText = textOf(n, end);
            }
        }
        // Must come before declare, which moves the declaration and its default text away.
        defaults[v] = d.defaultText;
        const int32_t index = declare(std::move(d), at);
        declarationOfVariable[v] = index;
        byVariableName[var.name] = index;
    }
}

// ALIAS new=existing, ...: the pieces of the line's raw text. A name bound
// to a variable is a second name of it; one bound to a part's pin names
// the pin a later declaration takes.
void Analyzer::declareAliases() {
    // The lexer hands over everything after ALIAS as one string token, so the pairs are split here
    // by hand and their columns worked out from offsets into that text.
    for (size_t i = 0; i + 1 < list.tokens.size(); ++i) {
        if (token(i).keyword != Keyword::ALIAS || token(i + 1).kind != TokenKind::String) continue;
        const TokenPlace place = placeOf(list, source, i + 1);
        const std::string_view text = token(i + 1).text;
        size_t pieceStart = 0;
        // The test is <= so that a last, empty piece ends the loop in order. For A=B,C=D of length
        // 7 the pieces start at 0 and 4, and the next start, 8, stops it. A piece without '='
        // declares nothing.
        while (pieceStart <= text.size()) {
            size_t pieceEnd = text.find(',', pieceStart);
            if (pieceEnd == std::string_view::npos) pieceEnd = text.size();
            const std::string_view piece = text.substr(pieceStart, pieceEnd - pieceStart);
            const size_t equals = piece.find('=');
            if (equals != std::string_view::npos) {
                size_t a = 0, b = equals;
                while (a < b && (piece[a] == ' ' || piece[a] == '\t')) ++a;
                while (b > a && (piece[b - 1] == ' ' || piece[b - 1] == '\t')) --b;
                std::string name(piece.substr(a, b - a));
                // The lexer upper-cases words but leaves this text raw, so names are folded here
                // to match the keys of byVariableName. Only a to z change.
                for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
                size_t t = equals + 1;
                while (t < piece.size() && (piece[t] == ' ' || piece[t] == '\t')) ++t;
                size_t targetEnd = piece.size();
                while (targetEnd > t && (piece[targetEnd - 1] == ' ' || piece[targetEnd - 1] == '\t')) --targetEnd;
                const std::string_view target = piece.substr(t, targetEnd - t);
                Declaration d;
                d.name = name;
                d.kind = SymbolKind::Alias;
                d.type = "ALIAS";
                d.boundTo = std::string(target);
                // Offsets add up: the text's place, the piece's start in it, then the name's start
                // in the piece. With 6, 4 and 1 the name begins at byte 11. This holds only while
                // the token's text matches the source byte for byte.
                const ColumnSpan c = columnsOf(source, {place.offset + pieceStart + a, b - a});
                d.at = {token(i).line, c.column, c.endColumn};
                // Recorded directly, not through declare, which can only place a whole token; this
                // name is a part of one.
                const auto index = static_cast<int32_t>(out.declarations.size());
                out.declarations.push_back(d);
                references.push_back({index, d.at, true});
                // A name bound to a variable is used as that name from here
                // on; one that a declaration takes is a use of it too, so
                // that renaming the declared name renames the ALIAS.
                if (const auto declared = byVariableName.find(name); declared != byVariableName.end())
                    references.push_back({declared->second, d.at, false});
                else
                    byVariableName[name] = index;
                // The variable an ALIAS names is used there.
                std::string bound(target);
                const size_t boundLength = bound.size();
                for (char& ch : bound) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
                // Aliases already handled are in the table too, so one may name an earlier one:
                // after A=B, the pair C=A refers to A. The index test keeps a pair such as A=A
                // from counting as a use of itself.
                if (const auto named = byVariableName.find(bound); named != byVariableName.end() && named->second != index) {
                    const ColumnSpan at = columnsOf(source, {place.offset + pieceStart + t, boundLength});
                    references.push_back({named->second, {token(i).line, at.column, at.endColumn}, false});
                }
            }
            pieceStart = pieceEnd + 1;
        }
    }
}

void Analyzer::declareLabelsAndBlocks() {
    for (const auto& [label, line] : outline.labelLines) {
        Declaration d;
        d.name = label;
        d.kind = SymbolKind::Label;
        d.type = "label";
        // For a label, reads is the number of GOTOs that name it; warnUnused relies on that.
        for (const auto& [target, gotoLine] : outline.gotos) d.reads += target == label ? 1 : 0;
        byLabel[label] = declare(std::move(d), findOnLine(line, label));
    }
    for (const CompileOutline::Block& block : outline.blocks) {
        const std::string word = block.word == Keyword::MAP ? "MAP ON" : std::string(keywordText(block.word));
        // A block that opens and closes on one line has nothing to fold.
        if (block.endLine > block.line) out.folds.push_back({block.line, block.endLine, word});
        if (block.word != Keyword::ON) continue;
        const size_t on = findOnLine(block.line, "ON");
        if (on >= list.tokens.size()) continue;
        size_t end = on;
        while (end < list.tokens.size() && token(end).kind != TokenKind::EndOfLine) ++end;
        Declaration d;
        d.kind = SymbolKind::Handler;
        // A handler has no name of its own, so it goes by its whole ON line as written, while the
        // type keeps just ON and the word after it.
        d.name = textOf(on, end);
        d.type = "ON " + std::string(token(on + 1).text);
        d.endLine = block.endLine;
        const bool unreachable = token(on + 1).keyword == Keyword::EVENT && needsBus(token(on + 2).text, program);
        const int32_t index = declare(std::move(d), on);
        if (unreachable) unreachableHandlers.push_back(index);
    }
    for (size_t i = 0; i < list.tokens.size(); ++i) {
        const Keyword k = token(i).keyword;
        // These words open a bus block only as the first token of a line; elsewhere they declare
        // nothing.
        if ((k != Keyword::I2C && k != Keyword::SPI && k != Keyword::UART) || !startsLine(i)) continue;
        size_t end = i;
        while (end < list.tokens.size() && token(end).kind != TokenKind::EndOfLine) ++end;
        Declaration d;
        d.kind = SymbolKind::Bus;
        d.name = std::string(token(i).text);
        d.type = textOf(i, end);
        d.endLine = token(i).line;
        declare(std::move(d), i);
    }
    // Puts the folds in order of their opening lines. Blocks that open on the same line come in no
    // fixed order, as std::sort is not stable.
    std::sort(out.folds.begin(), out.folds.end(),
              [](const FoldingBlock& a, const FoldingBlock& b) { return a.line < b.line; });
}

void Analyzer::placeUses() {
    // Gives the tokens classes in script order, which classifyComments needs. For a word the order
    // of the tests decides: function call, TIME, reserved word, label, declared name, then
    // built-in name.
    for (size_t i = 0; i < list.tokens.size(); ++i) {
        const Token& t = list.tokens[i];
        TokenClass cls = TokenClass::Variable;
        switch (t.kind) {
            case TokenKind::Number: cls = TokenClass::Number; break;
            case TokenKind::String:
                // ALIAS text holds names, placed with the aliases.
                if (i > 0 && token(i - 1).keyword == Keyword::ALIAS) {
                    for (const Declaration& d : out.declarations)
                        if (d.kind == SymbolKind::Alias && d.at.line == t.line)
                            out.tokens.push_back({d.at, TokenClass::Variable});
                    continue;
                }
                cls = TokenClass::String;
                break;
            case TokenKind::Operator: cls = TokenClass::Operator; break;
            case TokenKind::Word: {
                const bool call = isOperator(i + 1, "(");
                // Comes before the test for reserved words because INT is one, and still names a
                // function when a parenthesis follows.
                if (call && (isBuiltinFunction(t.text) || t.text == "V" || t.text == "I" ||
                             t.keyword == Keyword::INT)) {
                    cls = TokenClass::Function;
                    break;
                }
                // TIME is a value unless it opens a line and a word follows, as in TIME T; there
                // it falls through and is classed as a keyword.
                if (t.keyword == Keyword::TIME && !(startsLine(i) && token(i + 1).kind == TokenKind::Word)) {
                    cls = TokenClass::SystemValue;
                    break;
                }
                if (t.keyword != Keyword::None) {
                    cls = TokenClass::Keyword;
                    break;
                }
                const std::string name(t.text);
                // A name counts as a label only in a label's position: before ':' at the start of
                // a line, or after GOTO. Anywhere else the same name is looked up as a variable.
                const bool labelHere = (startsLine(i) && isOperator(i + 1, ":")) ||
                                       (i > 0 && token(i - 1).keyword == Keyword::GOTO);
                if (const auto label = byLabel.find(name); labelHere && label != byLabel.end()) {
                    // The label's own place was already recorded by declare, so only a GOTO adds a
                    // reference here.
                    if (i > 0 && token(i - 1).keyword == Keyword::GOTO)
                        references.push_back({label->second, spanOf(i), false});
                    cls = TokenClass::Label;
                    break;
                }
                if (const auto var = byVariableName.find(name); var != byVariableName.end()) {
                    const Declaration& d = out.declarations[static_cast<size_t>(var->second)];
                    const SourceSpan at = spanOf(i);
                    // The declaring place is already in the list, marked as the declaration;
                    // adding it again would show it as a use as well.
                    if (at.line != d.at.line || at.column != d.at.column)
                        references.push_back({var->second, at, false});
                    cls = classOf(d.kind);
                    break;
                }
                // Built-in variables reach this point because declareVariables skips them, so they
                // are not in byVariableName.
                const auto known = program.names.find(name);
                if (known != program.names.end() && program.variables[known->second].builtin) {
                    cls = TokenClass::SystemValue;
                    break;
                }
                cls = TokenClass::Variable;
                break;
            }
            case TokenKind::EndOfLine:
            case TokenKind::End: continue;
        }
        out.tokens.push_back({spanOf(i), cls});
    }
    // The declarations' places and the uses were gathered in separate runs and are merged here by
    // position. The sort is stable, so where an ALIAS name is also a use of a declared name, the
    // alias stays first and is what declarationAt finds.
    std::stable_sort(references.begin(), references.end(), [](const Reference& a, const Reference& b) {
        return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
    });
    out.references = std::move(references);
}

// Whatever is left on a line after its last token, and every line without
// tokens that is not blank, is a comment: the lexer drops nothing else.
void Analyzer::classifyComments() {
    std::vector<ClassifiedToken> merged;
    merged.reserve(out.tokens.size() + out.tokens.size() / 4);
    size_t next = 0;
    size_t lineStart = 0;
    size_t coveredUntil = 0;  // a string may reach over a line end
    for (int32_t line = 1; lineStart <= source.size(); ++line) {
        size_t lineEnd = source.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = source.size();
        // Starts after any string that began on an earlier line, so that its tail is not taken for
        // a comment.
        size_t rest = std::max(lineStart, coveredUntil);
        // `next` only moves forward, so the tokens must be ordered by line; each is copied before
        // the comment that follows it.
        for (; next < out.tokens.size() && out.tokens[next].at.line == line; ++next) {
            const ClassifiedToken& t = out.tokens[next];
            merged.push_back(t);
            // Turns the 1-based end column back into a byte offset: with a line start of 40, end
            // column 6 gives 45, the first byte after the token.
            rest = std::max(rest, lineStart + static_cast<size_t>(t.at.endColumn - 1));
        }
        coveredUntil = std::max(coveredUntil, rest);
        // A string that runs on past this line puts `rest` beyond the line's end; the cut leaves
        // nothing to classify here.
        size_t from = std::min(rest, lineEnd);
        size_t to = lineEnd;
        while (from < to && (source[from] == ' ' || source[from] == '\t')) ++from;
        while (to > from && (source[to - 1] == '\r' || source[to - 1] == ' ' || source[to - 1] == '\t')) --to;
        if (from < to) {
            const auto column = static_cast<int32_t>(from - lineStart + 1);
            const auto endColumn = static_cast<int32_t>(to - lineStart + 1);
            merged.push_back({{line, column, endColumn}, TokenClass::Comment});
        }
        if (lineEnd == source.size()) break;
        lineStart = lineEnd + 1;
    }
    out.tokens = std::move(merged);
}

void Analyzer::warn(const Declaration& d, const char* code, std::string text) {
    Diagnostic w;
    w.line = d.at.line;
    w.column = d.at.column;
    w.endColumn = d.at.endColumn;
    w.id = DiagnosticId::CompileWarning;
    w.code = code;
    w.text = std::move(text);
    out.diagnostics.push_back(std::move(w));
}

// Judges by the counts that declareVariables and declareLabelsAndBlocks stored. The loop may call
// warn freely, since that adds to the diagnostics and leaves the declarations alone.
void Analyzer::warnUnused() {
    for (const Declaration& d : out.declarations) {
        switch (d.kind) {
            case SymbolKind::Variable:
                // A variable that is only assigned is reported too, in different words; the number
                // of writes picks the text and not whether to warn.
                if (d.reads == 0)
                    warn(d, "unused-variable",
                         "variable " + d.name + (d.writes == 0 ? " is never used" : " is assigned but never read"));
                break;
            case SymbolKind::Property:
                if (d.reads == 0) warn(d, "unread-property", "property " + d.name + " is never read");
                break;
            case SymbolKind::Pin:
                if (d.use == PinUse::Unused) warn(d, "unused-pin", "pin " + d.name + " is never read or driven");
                break;
            case SymbolKind::Label:
                if (d.reads == 0) warn(d, "unused-label", "label " + d.name + " is never the target of a GOTO");
                break;
            case SymbolKind::Node:
            case SymbolKind::Power:
            case SymbolKind::Control:
            case SymbolKind::Alias:
            case SymbolKind::Handler:
            case SymbolKind::Bus: break;
        }
    }
    for (int32_t index : unreachableHandlers) {
        const Declaration& d = out.declarations[static_cast<size_t>(index)];
        warn(d, "unreachable-handler", d.name + " never runs: the script declares no bus that raises the event");
    }
}

void Analyzer::outlineScript() {
    // Program and outline are used even when the compile fails, so a script with an error still
    // gets its declarations up to that point.
    out.compiled = compileScript(source, program, &outline);
    out.diagnostics = program.warnings;
    out.diagnostics.insert(out.diagnostics.end(), program.errors.begin(), program.errors.end());
    // The compile's own tokens; a script the lexer refused has none.
    list = std::move(outline.tokens);
    // A complete token list ends with End. Without it the function stops here, leaving the
    // diagnostics but no declarations, and placeEverything does nothing.
    lexed = !list.tokens.empty() && list.tokens.back().kind == TokenKind::End;
    if (!lexed) return;
    lineStarts.push_back(0);
    for (size_t at = source.find('\n'); at != std::string::npos; at = source.find('\n', at + 1))
        lineStarts.push_back(at + 1);
    // The variables go first: declareAliases looks up their names to tell a second name from a
    // use.
    declareVariables();
    declareAliases();
    declareLabelsAndBlocks();
    // A script that does not compile is read only up to its error: what
    // follows would look unused.
    if (!out.compiled) return;
    warnUnused();
    out.interface = interfaceOf(program, defaults);
}

void Analyzer::placeEverything() {
    if (!lexed) return;
    // About one token in three is a name.
    references.reserve(references.size() + list.tokens.size() / 3);
    out.tokens.reserve(list.tokens.size());
    // placeUses fills out.tokens, and classifyComments then looks for what those tokens leave
    // uncovered, so the order is fixed.
    placeUses();
    classifyComments();
}

}  // namespace

// Runs both stages in one go; StagedScriptAnalysis runs the same two, with the outline available
// in between.
ScriptAnalysis analyzeScript(const std::string& text) {
    ScriptAnalysis analysis;
    Analyzer analyzer(text, analysis);
    analyzer.outlineScript();
    analyzer.placeEverything();
    return analysis;
}

// The analyzer views the text and fills the analysis, so both live here
// beside it; it goes once it has placed everything.
struct StagedScriptAnalysis::Steps {
    // The analyzer is the last member and so is destroyed first, while the text and the analysis
    // it refers to still exist.
    std::string text;
    ScriptAnalysis analysis;
    std::optional<Analyzer> analyzer;
};

StagedScriptAnalysis::StagedScriptAnalysis(std::string text) : steps_(std::make_unique<Steps>()) {
    // The text must be in its final home before the analyzer is built on it, as the tokens view
    // its bytes.
    steps_->text = std::move(text);
    steps_->analyzer.emplace(steps_->text, steps_->analysis);
    steps_->analyzer->outlineScript();
}

// Defined here, where Steps is a complete type, which a unique_ptr needs in order to delete it.
StagedScriptAnalysis::~StagedScriptAnalysis() = default;

// The same object that complete() goes on filling, so a reference kept from here sees the tokens
// and uses appear.
const ScriptAnalysis& StagedScriptAnalysis::outline() const { return steps_->analysis; }

const ScriptAnalysis& StagedScriptAnalysis::complete() {
    // The analyzer is gone after the first call, so later calls return the finished analysis
    // without placing anything again.
    if (!steps_->analyzer) return steps_->analysis;
    // The analyzer goes even when placing runs out of memory: a second
    // try would place the tokens before the failure twice.
    struct Done {
        Steps& steps;
        ~Done() {
            // The analyzer is dropped before the text it views.
            steps.analyzer.reset();
            steps.text = std::string();
        }
    } done{*steps_};
    steps_->analyzer->placeEverything();
    return steps_->analysis;
}

// The end column is exclusive: a name spanning columns 5 to 8 answers for 5, 6 and 7. The first
// match wins, and -1 means no name is there. Before complete() has run the list is empty, so every
// position gives -1.
int32_t declarationAt(const ScriptAnalysis& analysis, int32_t line, int32_t column) {
    for (const Reference& r : analysis.references)
        if (r.at.line == line && column >= r.at.column && column < r.at.endColumn) return r.declaration;
    return -1;
}

}  // namespace velmo
