/*
 * Turns small sources into tokens and checks their kind, text, line, value and keyword, or the
 * message when a source is refused. The two table suites go through lex(), which flattens a token
 * list into one string and a failure into "error " plus its message, so that a case is just a pair
 * of literals. That string drops lines, values, case labels and keywords, so the tests of those
 * call Lexer::tokenize directly and pick tokens by index. An index there counts the end-of-line
 * tokens too.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/lexer.h"

namespace velmo {
namespace {

// Renders tokens as "kind:text" words separated by blanks: W word, N number,
// S string, O operator, and "|" for an end of line (End is left out).
std::string lex(const std::string& source) {
    TokenList list;
    Diagnostic message;
    // After a failure the list is not looked at, so an error case compares the message alone.
    if (!Lexer::tokenize(source, list, message)) return "error " + messageText(message);
    std::string out;
    for (const Token& t : list.tokens) {
        // End gets no blank because it adds no text; otherwise each expected string would need a
        // trailing blank. An empty source gives "|", and "X\n" gives two bars, one for the line
        // feed and one for the end of the source.
        if (!out.empty() && t.kind != TokenKind::End) out += ' ';
        switch (t.kind) {
            case TokenKind::Word: out.append("W:").append(t.text); break;
            case TokenKind::Number: out.append("N:").append(t.text); break;
            case TokenKind::String: out.append("S:").append(t.text); break;
            case TokenKind::Operator: out.append("O:").append(t.text); break;
            case TokenKind::EndOfLine: out += "|"; break;
            case TokenKind::End: break;
        }
    }
    return out;
}

// Both members point to string literals, and lex() receives the source as a C string, so a source
// holding a NUL byte would be cut there and cannot be a case of this table.
struct LexCase {
    const char* source;
    const char* tokens;
};

// The fixture has no state; the instantiations below supply its cases. A failing case is named by
// group and by its index from 0, such as Comments/LexerTable.Tokens/3.
class LexerTable : public testing::TestWithParam<LexCase> {};

TEST_P(LexerTable, Tokens) { EXPECT_EQ(lex(GetParam().source), GetParam().tokens) << GetParam().source; }

// A star starts a comment only as the first thing on a line, blanks aside; elsewhere it
// multiplies. REM also works after a colon, and the colon stays a token. A comment never swallows
// the end of its line.
INSTANTIATE_TEST_SUITE_P(Comments, LexerTable, testing::Values(
    LexCase{"", "|"},
    LexCase{"X\n", "W:X | |"},
    LexCase{"  * note\nX", "| W:X |"},
    LexCase{"X = 2 * 3", "W:X O:= N:2 O:* N:3 |"},
    LexCase{"X = 1 ' note", "W:X O:= N:1 |"},
    LexCase{"X = 1 // note", "W:X O:= N:1 |"},
    LexCase{"X = 1 : REM note", "W:X O:= N:1 O:: |"},
    LexCase{"rem all\nRem too", "| |"},
    LexCase{"remark", "W:REMARK |"},
    LexCase{"X / 2", "W:X O:/ N:2 |"}));

// A percent sign starts a binary number or is the modulo operator, depending on the token before
// it. In "%1 %1" the first opens the line and is a number, while the second follows a number and
// is the operator. TIME and INT are keywords like PRINT, yet the operator follows them and a
// number follows PRINT. A unit suffix joins the number only if the word ends there: 10ms is one
// token, but 10kHz and 4k7 split after the digits.
INSTANTIATE_TEST_SUITE_P(WordsAndNumbers, LexerTable, testing::Values(
    LexCase{"a$ _x1 count_2$x", "W:A$ W:_X1 W:COUNT_2$X |"},
    LexCase{"$ff $1F", "N:$ff N:$1F |"},
    LexCase{"X%2", "W:X O:% N:2 |"},
    LexCase{"Y = %101", "W:Y O:= N:%101 |"},
    LexCase{"TIME%1000", "W:TIME O:% N:1000 |"},
    LexCase{"INT%10", "W:INT O:% N:10 |"},
    LexCase{"PRINT %11", "W:PRINT N:%11 |"},
    LexCase{"A(1) % 3", "W:A O:( N:1 O:) O:% N:3 |"},
    LexCase{"%1 %1", "N:%1 O:% N:1 |"},
    LexCase{"10kHz 4k7 2.5k 10ms", "N:10 W:KHZ N:4 W:K7 N:2.5k N:10ms |"},
    LexCase{"X1=0x1F", "W:X1 O:= N:0x1F |"}));

// The longest operator wins, but a blank splits it, as in "a< =b". In "1..5" the first dot is not
// taken as a decimal point.
INSTANTIATE_TEST_SUITE_P(Operators, LexerTable, testing::Values(
    LexCase{"a<=b a>=b a<>b a!=b a==b", "W:A O:<= W:B W:A O:>= W:B W:A O:<> W:B W:A O:!= W:B W:A O:== W:B |"},
    LexCase{"a<<b>>c&&d||e 1..5", "W:A O:<< W:B O:>> W:C O:&& W:D O:|| W:E N:1 O:.. N:5 |"},
    LexCase{"a< =b", "W:A O:< O:= W:B |"},
    LexCase{"+-*/%(),= < >&|^!~:;[]@", "O:+ O:- O:* O:/ O:% O:( O:) O:, O:= O:< O:> O:& O:| O:^ O:! O:~ O:: O:; O:[ O:] O:@ |"}));

// ALIAS takes the rest of its line as one raw string: leading blanks, quotes, colons and
// apostrophes stay, while a // comment and trailing blanks, a carriage return included, are cut.
// The string token is there even when nothing follows. In quoted strings an unknown escape such as
// \q yields the letter alone.
INSTANTIATE_TEST_SUITE_P(StringsAndAlias, LexerTable, testing::Values(
    LexCase{"PRINT \"a\\\"b\\\\c\\n\"", "W:PRINT S:a\"b\\c\n |"},
    LexCase{"\"tab\\tcr\\rq\\q\"", "S:tab\tcr\rqq |"},
    LexCase{"\"it's\" // not a comment inside", "S:it's |"},
    LexCase{"ALIAS  LED = PIN3 // note", "W:ALIAS S:  LED = PIN3 |"},
    LexCase{"ALIAS A=\"x,y\"=q : ' all raw\nX", "W:ALIAS S: A=\"x,y\"=q : ' all raw | W:X |"},
    LexCase{"ALIAS\nX", "W:ALIAS S: | W:X |"},
    LexCase{"ALIAS A=B \t\r\n", "W:ALIAS S: A=B | |"}));

TEST(Lexer, EndsWithEndOfLineAndEndOnTheLastLine) {
    const std::string source = "";
    TokenList list;
    Diagnostic message;
    ASSERT_TRUE(Lexer::tokenize(source, list, message));
    const std::vector<Token>& tokens = list.tokens;
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].kind, TokenKind::EndOfLine);
    EXPECT_EQ(tokens[1].kind, TokenKind::End);
    EXPECT_EQ(tokens[1].line, 1);

    const std::string lines = "A\r\nB\rC\n";
    TokenList second;
    ASSERT_TRUE(Lexer::tokenize(lines, second, message));
    // A | B C | | End: a CR alone does not start a line.
    ASSERT_EQ(second.tokens.size(), 7u);
    EXPECT_EQ(second.tokens[0].line, 1);
    EXPECT_EQ(second.tokens[2].line, 2);
    EXPECT_EQ(second.tokens[3].text, "C");
    EXPECT_EQ(second.tokens[3].line, 2);
    EXPECT_EQ(second.tokens[6].line, 3);
}

// The last number has 20 hex digits, or 80 bits, and is held at the largest 64-bit value instead
// of wrapping around.
TEST(Lexer, NumberTokensCarryTheirValue) {
    const std::string source = "$ff = %101 2.5k $FFFFFFFFFFFFFFFFFFFF";
    TokenList list;
    Diagnostic message;
    ASSERT_TRUE(Lexer::tokenize(source, list, message));
    const std::vector<Token>& tokens = list.tokens;
    EXPECT_EQ(tokens[0].value, 255);
    EXPECT_EQ(tokens[2].value, 5);
    EXPECT_EQ(tokens[3].value, 2500);
    EXPECT_EQ(tokens[4].value, 18446744073709551615.0);
}

// The raw label keeps its letter case, while the word token after it is in upper case. It stops at
// a blank or colon, even inside quotes, so the second label is "a with its opening quote although
// the string token holds a b. Only the CASE token carries it.
TEST(Lexer, CaseKeepsTheRawLabelAndLexesItAgain) {
    const std::string source = "CASE Idle: X = 1\ncase\t\"a b\"\nCASE";
    TokenList list;
    Diagnostic message;
    ASSERT_TRUE(Lexer::tokenize(source, list, message));
    const std::vector<Token>& tokens = list.tokens;
    EXPECT_EQ(tokens[0].text, "CASE");
    EXPECT_EQ(tokens[0].caseLabel, "Idle");
    EXPECT_EQ(tokens[1].text, "IDLE");
    EXPECT_EQ(tokens[2].text, ":");
    EXPECT_EQ(tokens[7].caseLabel, "\"a");
    EXPECT_EQ(tokens[8].text, "a b");
    EXPECT_EQ(tokens[10].text, "CASE");
    EXPECT_EQ(tokens[10].caseLabel, "");
    EXPECT_EQ(tokens[1].caseLabel, "");
}

TEST(Lexer, StringLinesAndEscapedLineFeeds) {
    // The source holds a backslash followed by a real line feed. The string keeps the line feed,
    // drops the backslash and carries the line it opened on.
    const std::string source = "X = \"a\\\nb\"\nY";
    TokenList list;
    Diagnostic message;
    ASSERT_TRUE(Lexer::tokenize(source, list, message));
    const std::vector<Token>& tokens = list.tokens;
    EXPECT_EQ(tokens[2].text, "a\nb");
    EXPECT_EQ(tokens[2].line, 1);
    // The escaped line feed is a source line too: Y sits on line 3.
    EXPECT_EQ(tokens[4].text, "Y");
    EXPECT_EQ(tokens[4].line, 3);
}

struct LexErrorCase {
    const char* source;
    const char* message;
};

class LexerErrors : public testing::TestWithParam<LexErrorCase> {};

TEST_P(LexerErrors, FirstErrorWithItsLine) {
    EXPECT_EQ(lex(GetParam().source), std::string("error ") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Messages, LexerErrors, testing::Values(
    LexErrorCase{"X = \"abc\nY = \"", "line 1: unterminated string"},
    LexErrorCase{"X\n\nPRINT \"abc", "line 3: unterminated string"},
    LexErrorCase{"PRINT \"a\\", "line 1: unterminated string"},
    LexErrorCase{"X = $g", "line 1: unexpected character '$'"},
    LexErrorCase{"X\nY = 1 # 2\n\"", "line 2: unexpected character '#'"},
    LexErrorCase{"X = .", "line 1: unexpected character '.'"},
    LexErrorCase{"? {", "line 1: unexpected character '?'"},
    LexErrorCase{"X = {", "line 1: unexpected character '{'"},
    LexErrorCase{"X = \xC3\xA9", "line 1: unexpected character '\\xc3'"},
    LexErrorCase{"X\r\rY = `", "line 1: unexpected character '`'"}));

// Control characters and bytes above 127 are shown as escapes, so that the
// simulator's log neither cuts the message at a NUL, nor breaks it, nor
// holds text that is not UTF-8.
TEST(Lexer, ControlCharactersInMessagesAreEscaped) {
    // The script is a std::string so that it can hold a NUL: the length 11 covers the ten visible
    // and blank characters plus the NUL itself.
    const struct {
        std::string script;
        const char* message;
    } cases[] = {
        {std::string("X = 1\nY = \0", 11), "line 2: unexpected character '\\x00'"},
        {"X = \x01", "line 1: unexpected character '\\x01'"},
        {"X = \x1b[2J", "line 1: unexpected character '\\x1b'"},
        {"X = \x7f", "line 1: unexpected character '\\x7f'"},
        {"X = \xEF\xBB\xBF", "line 1: unexpected character '\\xef'"},
    };
    for (const auto& c : cases) {
        TokenList list;
        Diagnostic message;
        EXPECT_FALSE(Lexer::tokenize(c.script, list, message));
        EXPECT_EQ(messageText(message), c.message);
    }
}

// A byte-order mark opens the file, not the script: lines count as before.
TEST(Lexer, AByteOrderMarkIsSkipped) {
    EXPECT_EQ(lex("\xEF\xBB\xBFPIN A\nX"), lex("PIN A\nX"));
    TokenList list;
    Diagnostic message;
    const std::string script = "\xEF\xBB\xBF\nX = #";
    EXPECT_FALSE(Lexer::tokenize(script, list, message));
    EXPECT_EQ(messageText(message), "line 2: unexpected character '#'");
}

// The count must be changed along with the table. Lookup is by exact upper-case text, so "if" is
// not found here, although the lexer recognises it after raising it to upper case.
TEST(Lexer, KeywordTable) {
    EXPECT_EQ(keywordTable().size(), 72u);
    for (const char* word : {"IF", "TIME", "INT", "REM", "BAUD", "REGISTERS", "ENDSW"}) EXPECT_TRUE(isKeyword(word)) << word;
    for (const char* word : {"MODE", "BITS", "MIN", "TRUE", "ABS", "if", "LSBFIRST", "ENDSWX", "I", "REGISTERS2"})
        EXPECT_FALSE(isKeyword(word)) << word;
    // Every reserved word is found as itself, however the table placed it.
    for (std::string_view word : keywordTable()) EXPECT_EQ(keywordText(keywordOf(word)), word);
}

TEST(Lexer, WordsCarryTheirKeyword) {
    const std::string source = "if Else x endsw ENDSWX i2c\nprint 1";
    TokenList list;
    Diagnostic message;
    ASSERT_TRUE(Lexer::tokenize(source, list, message));
    const Keyword expected[] = {Keyword::IF, Keyword::ELSE, Keyword::None, Keyword::ENDSW, Keyword::None,
                                Keyword::I2C, Keyword::None, Keyword::PRINT, Keyword::None};
    // The two extra tokens are the closing end of line and End; the line break after i2c is
    // already among the expected entries, as a None.
    ASSERT_EQ(list.tokens.size(), std::size(expected) + 2);
    for (size_t k = 0; k < std::size(expected); ++k) EXPECT_EQ(list.tokens[k].keyword, expected[k]) << k;
}

}  // namespace
}  // namespace velmo
