// The compile-time state of one compile and the parsing operations over it.
// A Compiler reads the script's tokens and fills the Program being built; it
// lives only for the duration of Engine::compile.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/compile_messages.h"
#include "frontend/keywords.h"
#include "frontend/name_cache.h"
#include "frontend/token.h"
#include "frontend/token_stream.h"
#include "program/program.h"

namespace velmo {

// What an analysis learns from the compile beyond the Program: the
// constructs with their first and last lines, the labels and the GOTOs.
struct CompileOutline {
    struct Block {
        Keyword word;
        int32_t line;
        int32_t endLine;
    };
    std::vector<Block> blocks;
    std::map<std::string, int32_t> labelLines;       // label -> line it is defined on
    std::vector<std::pair<std::string, int32_t>> gotos;  // label and line of each GOTO
    // The compile's tokens, handed over when it ends (they view the
    // script's text); ending with End only when the lexer read the whole.
    TokenList tokens;
};

// One open WHILE, REPEAT, FOR, SWITCH or MAP ON.
struct LoopContext {
    bool isLoop = false;                // WHILE, REPEAT, FOR
    std::vector<int32_t> breaks;        // Jump records made by BREAK
    std::vector<int32_t> continues;     // Jump records made by CONTINUE
};

struct PendingGoto {
    int32_t statement;   // index of the GOTO's Jump
    std::string label;
    int32_t line;
};

// `text` between two `mark`s, as messages quote words and operators.
std::string quoted(char mark, std::string_view text);

// The words that end a block.
using Terminators = KeywordSet;

class Compiler {
public:
    explicit Compiler(Program& runtime, CompileOutline* into = nullptr) : program(runtime), outline(into) {}

    // Runs the whole compile; false with the error (and its notes) in
    // program.errors.
    bool compile(const std::string& text);

    // ---- Token cursor ----------------------------------------------------
    const Token& current() const { return *underCursor; }
    // The token k after the cursor; End past the end.
    const Token& peek(size_t k) const { return stream.at(cursor + k); }
    // End is the last token: the cursor stays on it.
    void advance() {
        if (underCursor->kind != TokenKind::End) underCursor = &stream.at(++cursor);
    }
    // Back to the token before (which must be there).
    void retreat() { underCursor = &stream.at(--cursor); }
    // A token at most TokenStream::kKept before the cursor.
    const Token& token(size_t index) const { return stream.at(index); }
    // The current token is the reserved word `k`.
    bool isWord(Keyword k) const { return current().keyword == k; }
    // ... is the word `w`, which is not reserved (LIVE, MODE, ...).
    bool isWord(std::string_view w) const {
        const Token& t = current();
        return t.kind == TokenKind::Word && t.text == w;
    }
    // ... is the operator `s` (one or two characters).
    bool isOperator(std::string_view s) const {
        const Token& t = current();
        return t.kind == TokenKind::Operator && t.text.size() == s.size() && t.text[0] == s[0] &&
               (s.size() == 1 || t.text[1] == s[1]);
    }
    bool expectWord(Keyword k);
    bool expectOperator(std::string_view s);
    bool atLineEnd() const;
    bool atStatementEnd() const;
    void skipSeparators();
    std::string describeToken() const;
    // Records the error at the current line unless one is recorded
    // already; returns false.
    // The error at the current token carries its columns too.
    bool error(CompileMessage message, const std::string& text);
    bool errorAt(int32_t line, CompileMessage message, const std::string& text);
    // The same for an error that a construct still open explains (a
    // missing ENDIF, NEXT, ...): a note names the innermost one.
    bool unclosedError(CompileMessage message, const std::string& text);
    void warnAt(int32_t line, CompileMessage message, std::string text);

    // ---- Expressions -----------------------------------------------------
    ExprPtr parseExpression();
    ExprPtr parseBinary(int level);
    ExprPtr parseUnary();
    ExprPtr parsePrimary();
    bool parseIndexSuffix(Expr& node);
    ExprPtr newExpr(Expr::Kind kind) const;
    ExprPtr varRef(int32_t index) const;
    int32_t findName(std::string_view name) const;

    // ---- Declarations ----------------------------------------------------
    bool parseVariableDeclaration(VarClass cls, bool isProperty);
    bool parseNodeDeclaration();
    bool parsePowerDeclaration();
    bool parseAlias(const std::string& text);
    bool parseControlDeclaration();
    bool parseI2cBlock();
    bool parseSpiBlock();
    bool parseUartBlock();

    // ---- Statements --------------------------------------------------------
    bool parseStatement();
    bool parseBlock(const Terminators& terminators);
    bool parseLine(const Terminators& terminators);
    bool atTerminator(const Terminators& terminators) const;
    bool closeBlock(Keyword word, std::string_view part);
    bool parseAssignment();
    ExprPtr parseTarget();
    int32_t emit(Instr::Kind kind, int32_t line);
    int32_t statementCount() const { return static_cast<int32_t>(program.code.size()); }
    void patch(const std::vector<int32_t>& list, int32_t target);
    // A JumpIfFalse on `condition`; the caller sets its target.
    int32_t emitTest(ExprPtr condition, int32_t line);
    // Ends the innermost loop: its BREAKs jump here, its CONTINUEs to
    // `continueTarget`.
    void closeLoop(int32_t continueTarget);

    // ---- Declaration helpers -----------------------------------------------
    bool parseArrayBound(int32_t& bound);
    bool parseSignedNumber(double& value);
    bool checkNewName(const std::string& name);
    int32_t nodeIndex(const std::string& partPinName);
    std::string boundName(const std::string& name) const;   // ALIAS target or the name

    // ---- Control flow ------------------------------------------------------
    bool parseConstruct(BlockWord word);   // IF, WHILE, REPEAT, FOR, SWITCH, ON, MAP
    bool parseIf();
    bool parseIfBranches(int32_t firstTest, bool oneLine);
    bool parseWhile();
    bool parseRepeat();
    bool parseFor();
    bool parseSwitch();
    bool parseCaseSections(int32_t head, bool textLabels);
    bool parseGoto();
    bool parseBreak();
    bool parseContinue();

    // ---- Handlers, timing and I/O ------------------------------------------
    bool parseHandlerStatement(HandlerWord word);
    bool parseOn();
    bool parseMapOn();
    bool parseTimerArgs(int32_t index);
    bool parsePrint();
    bool parseSend();
    bool parseWait();
    bool parseSleep();
    bool parseData();
    bool parseRead();
    bool parseRequiredExpression(Instr::Kind kind);

    Program& program;                          // the Program being built
    // The script's tokens; read as the cursor reaches them (a const parse
    // step still moves the reading on).
    mutable TokenStream stream;
    const std::string* source = nullptr;  // the script's text, while compile runs
    CompileOutline* outline = nullptr;    // filled for an analysis, null for the library
    size_t cursor = 0;                    // index of the token under the cursor
    const Token* underCursor = nullptr;   // that token
    // Constructs being parsed, innermost last: their opening word and line.
    struct OpenConstruct {
        Keyword word;
        int32_t line;
    };
    std::vector<OpenConstruct> openConstructs;
    std::vector<LoopContext> loopStack;   // open loops, SWITCH and MAP ON
    std::map<std::string, int32_t> labels;   // label -> statement index
    std::vector<PendingGoto> pendingGotos;   // GOTOs resolved after the parse
    int32_t mapDepth = 0;                 // MAP ON sections open
    int32_t nextTimerId = 0xFFFFFF;       // id of the next ON TIMER without an id
    std::vector<std::pair<int32_t, int32_t>> onTimerIds;  // id given to each such ON TIMER, and its line
    int32_t hiddenIdCount = 0;            // number of the next $ID variable
    std::vector<int32_t> controlLines;    // line of each CONTROL declaration
    int32_t nestingDepth = 0;             // expressions and blocks open (bounded)
    int32_t treeHeight = 0;               // height of the expression tree parsed last (bounded)
    int32_t openBlocks = 0;               // IF, loops, SWITCH, ON, MAP ON open (bounded)
    // Program::names changes with every new variable and every ALIAS
    // binding: their counts give the version of the names findName caches.
    int32_t aliasBindings = 0;
    mutable NameCache nameCache;
    bool failed() const { return !program.errors.empty(); }
};

}  // namespace velmo
