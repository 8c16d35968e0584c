// The base protocol and the server's life: transcripts of requests and the
// exact answers, including the inputs an editor should never send.
#include <gtest/gtest.h>

#include "tests/lsp/transcript.h"

namespace velmo::lsp {
namespace {

using testing::run;
using testing::runBytes;

// The id 0 is part of what gets tested: it is a valid id, and no other message here uses it. The
// tests that send this first expect its answer as message 0 and look at the rest from index 1 on.
const std::string kInit = R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})";
const std::string kShutdown = R"({"jsonrpc":"2.0","id":99,"method":"shutdown"})";
// A notification, having no id, so no answer is expected for it; its effect shows in the exit
// code, which is 0 after a shutdown and 1 without one.
const std::string kExit = R"({"jsonrpc":"2.0","method":"exit"})";
// Answers are compared as text, not as parsed JSON, so the key order counts: the expected strings
// have their keys in alphabetical order and no spaces.
const std::string kShutdownAnswer = R"({"id":99,"jsonrpc":"2.0","result":null})";

// The version is fixed at 1, which is why the diagnostics that follow an open are expected with
// version 1. The text goes through the JSON writer, so newlines and quotes in a script arrive
// escaped; the uri is pasted in as it stands and must need no escaping.
std::string open(const std::string& text, const std::string& uri = "file:///w/a.velmo") {
    return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" + uri +
           R"(","languageId":"velmo","version":1,"text":)" + Json(text).dump() + "}}}";
}

std::string hover(int id, int line, int character, const std::string& uri = "file:///w/a.velmo") {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
           R"(,"method":"textDocument/hover","params":{"textDocument":{"uri":")" + uri +
           R"("},"position":{"line":)" + std::to_string(line) + R"(,"character":)" + std::to_string(character) + "}}}";
}

// Takes the contentChanges array as ready-made JSON. An element with a range replaces that
// stretch; one without a range replaces the whole text. The uri is fixed, so the document must
// have been opened under the default uri of open().
std::string change(int version, const std::string& changes) {
    return R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///w/a.velmo","version":)" +
           std::to_string(version) + R"(},"contentChanges":)" + changes + "}}";
}

// The list is a JSON array as text, "[]" for a script with nothing to report. The version is
// always written, so the message after a didClose, which has none, is spelled out in its own row.
std::string diagnostics(int version, const std::string& list) {
    return R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":)" + list +
           R"(,"uri":"file:///w/a.velmo","version":)" + std::to_string(version) + "}}";
}

const std::string kScript = "PIN A, Q\nON EVENT EI_INPUT\n  Q = A\nENDON\n";

// The server's first answer, to initialize.
TEST(Protocol, InitializeAnnouncesWhatTheServerDoes) {
    const auto r = run({{kInit}});
    ASSERT_EQ(r.messages.size(), 1u);
    const Json answer = Json::parse(r.messages[0]);
    const Json& capabilities = answer["result"]["capabilities"];
    EXPECT_EQ(capabilities["textDocumentSync"]["change"], 2);  // incremental
    EXPECT_EQ(capabilities["positionEncoding"], "utf-16");
    // These must be the plain value true. The providers checked after the loop need only be
    // present, whatever options they carry.
    for (const char* provider : {"hoverProvider", "definitionProvider", "referencesProvider", "renameProvider",
                                 "documentSymbolProvider", "foldingRangeProvider"})
        EXPECT_EQ(capabilities[provider], true) << provider;
    EXPECT_TRUE(capabilities.contains("completionProvider"));
    EXPECT_TRUE(capabilities.contains("signatureHelpProvider"));
    // The number of token types is pinned, so adding one to the legend or dropping one means
    // changing this line too.
    EXPECT_EQ(capabilities["semanticTokensProvider"]["legend"]["tokenTypes"].size(), 11u);
}

// One row of the table: what is sent, every message expected back, and how the server ends.
struct Exchange {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // How messages are grouped matters. Those in one batch are waiting together, and the expected
    // answers show diagnostics coming after the answers to requests of the same batch: an open
    // with two hovers gives both hover answers first, then one publish.
    std::vector<std::vector<std::string>> batches;  // after an initialize of their own
    std::vector<std::string> answers;               // after the answer to initialize
    // The default suits rows that send no exit: their input simply runs out, and that ends with 1.
    int exitCode = 1;
};

class Exchanges : public ::testing::TestWithParam<Exchange> {};

TEST_P(Exchanges, AnswerExactly) {
    // Initialize goes in a batch of its own, so its answer is written before the row's messages
    // arrive.
    std::vector<std::vector<std::string>> batches = {{kInit}};
    batches.insert(batches.end(), GetParam().batches.begin(), GetParam().batches.end());
    const auto r = run(batches);
    // Without a first message, begin() + 1 below would step past the end of an empty vector.
    ASSERT_FALSE(r.messages.empty());
    const std::vector<std::string> answers(r.messages.begin() + 1, r.messages.end());
    // The whole list is compared, so a missing, extra or reordered message fails the row as well
    // as a wrong text.
    EXPECT_EQ(answers, GetParam().answers);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Protocol, Exchanges,
    ::testing::Values(
        Exchange{"ShutdownThenExitEndsWithZero", {{kShutdown, kExit}}, {kShutdownAnswer}, 0},
        Exchange{"ExitWithoutShutdownEndsWithOne", {{kExit}}, {}, 1},
        Exchange{"EndOfInputWithoutExitEndsWithOne", {{}}, {}, 1},
        Exchange{"RequestsAfterShutdownAreRefused",
                 {{kShutdown, hover(5, 0, 0), kExit}},
                 {kShutdownAnswer, R"({"error":{"code":-32600,"message":"the server is shut down"},"id":5,"jsonrpc":"2.0"})"},
                 0},
        Exchange{"MalformedJsonIsAParseError",
                 {{R"({"jsonrpc":"2.0","id":1,"method":)", kShutdown, kExit}},
                 {R"({"error":{"code":-32700,"message":"the message is not JSON"},"id":null,"jsonrpc":"2.0"})",
                  kShutdownAnswer},
                 0},
        Exchange{"JsonThatIsNoObjectIsAnInvalidRequest",
                 {{R"([1,2])", R"({"jsonrpc":"2.0","id":{"a":1},"method":"shutdown"})",
                   R"({"jsonrpc":"2.0","id":3,"method":7})"}},
                 {R"({"error":{"code":-32600,"message":"a message is a JSON object"},"id":null,"jsonrpc":"2.0"})",
                  R"({"error":{"code":-32600,"message":"a request's id is a number or a string"},"id":null,"jsonrpc":"2.0"})",
                  R"({"error":{"code":-32600,"message":"the method is not a string"},"id":3,"jsonrpc":"2.0"})"}},
        Exchange{"UnknownMethodsAreAnsweredAndUnknownNotificationsIgnored",
                 {{R"({"jsonrpc":"2.0","id":"x","method":"workspace/frobnicate","params":{}})",
                   R"({"jsonrpc":"2.0","method":"workspace/frobnicate"})",
                   R"({"jsonrpc":"2.0","method":"$/setTrace","params":{"value":"off"}})"}},
                 {R"({"error":{"code":-32601,"message":"unknown method workspace/frobnicate"},"id":"x","jsonrpc":"2.0"})"}},
        Exchange{"UnknownDocumentsAreInvalidParams",
                 {{hover(4, 0, 0, "file:///w/none.velmo")}},
                 {R"({"error":{"code":-32602,"message":"unknown document file:///w/none.velmo"},"id":4,"jsonrpc":"2.0"})"}},
        Exchange{"PositionsOutsideTheTextFindNothing",
                 {{open(kScript), hover(3, -5, -3), hover(4, 1000000, 7)}},
                 {R"({"id":3,"jsonrpc":"2.0","result":null})", R"({"id":4,"jsonrpc":"2.0","result":null})",
                  diagnostics(1, "[]")}},
        Exchange{"MissingParamsAreInvalidParams",
                 {{open(kScript), R"({"jsonrpc":"2.0","id":6,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///w/a.velmo"}}})"}},
                 {R"({"error":{"code":-32602,"message":"bad params: [json.exception.out_of_range.403] key 'position' not found"},"id":6,"jsonrpc":"2.0"})",
                  diagnostics(1, "[]")}},
        Exchange{"ACancelledRequestStillWaitingIsAnsweredAsCancelled",
                 {{open(kScript), hover(7, 0, 4), R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":7}})",
                   hover(8, 0, 4)}},
                 {R"({"error":{"code":-32800,"message":"cancelled"},"id":7,"jsonrpc":"2.0"})",
                  R"({"id":8,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"```velmo\nPIN A\n```\npin, line 1, read"}}})",
                  diagnostics(1, "[]")}},
        Exchange{"ACancellationOfAnAnsweredRequestChangesNothing",
                 {{open(kScript), hover(7, 0, 4)}, {R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":7}})"}},
                 {R"({"id":7,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"```velmo\nPIN A\n```\npin, line 1, read"}}})",
                  diagnostics(1, "[]")}},
        Exchange{"NotificationsWithBadParamsChangeNothing",
                 {{R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///w/a.velmo"}}})",
                   R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///w/zzz.velmo"},"contentChanges":[{"text":""}]}})",
                   hover(2, 0, 0)}},
                 {R"({"error":{"code":-32602,"message":"unknown document file:///w/a.velmo"},"id":2,"jsonrpc":"2.0"})"}},
        Exchange{"AnErrorIsPublishedWithItsColumnsCodeAndNote",
                 {{open("PIN A\nIF A THEN\n  A = 1\n")}},
                 {diagnostics(1, R"([{"code":"block-end-expected","message":"'ENDIF' expected, found end of script","range":{"end":{"character":0,"line":3},"start":{"character":0,"line":3}},"relatedInformation":[{"location":{"range":{"end":{"character":9,"line":1},"start":{"character":0,"line":1}},"uri":"file:///w/a.velmo"},"message":"the IF at line 2 is still open"}],"severity":1,"source":"velmo"}])")}},
        Exchange{"IncrementalAndFullChangesEachPublishTheirVersion",
                 {{open(kScript)},
                  {change(2, R"([{"range":{"start":{"line":2,"character":6},"end":{"line":2,"character":7}},"text":"B"}])")},
                  {change(3, R"([{"text":"PIN A, Q\nQ = A\n"}])")}},
                 {diagnostics(1, "[]"),
                  diagnostics(2, R"([{"code":"undeclared-variable","message":"variable B not declared","range":{"end":{"character":7,"line":2},"start":{"character":6,"line":2}},"severity":1,"source":"velmo"}])"),
                  diagnostics(3, "[]")}},
        Exchange{"ChangesOutsideTheTextAreClampedToItsEnd",
                 {{open("PIN A\n")},
                  {change(2, R"([{"range":{"start":{"line":40,"character":0},"end":{"line":41,"character":9}},"text":"A = 1\n"}])"),
                   hover(3, 1, 0)}},
                 {diagnostics(1, R"([{"code":"unused-pin","message":"pin A is never read or driven","range":{"end":{"character":5,"line":0},"start":{"character":4,"line":0}},"severity":2,"source":"velmo"}])"),
                  R"({"id":3,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"```velmo\nPIN A\n```\npin, line 1, driven"}}})",
                  diagnostics(2, "[]")}},
        Exchange{"ClosingADocumentClearsItsDiagnosticsAndForgetsIt",
                 {{open("PIN A\nX\n")},
                  {R"({"jsonrpc":"2.0","method":"textDocument/didClose","params":{"textDocument":{"uri":"file:///w/a.velmo"}}})",
                   hover(9, 0, 4)}},
                 {diagnostics(1, R"([{"code":"unknown-statement","message":"unknown statement or undeclared variable X","range":{"end":{"character":1,"line":1},"start":{"character":0,"line":1}},"severity":1,"source":"velmo"}])"),
                  R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":[],"uri":"file:///w/a.velmo"}})",
                  R"({"error":{"code":-32602,"message":"unknown document file:///w/a.velmo"},"id":9,"jsonrpc":"2.0"})"}}),
    [](const ::testing::TestParamInfo<Exchange>& info) { return std::string(info.param.name); });

TEST(Protocol, RequestsBeforeInitializeAreRefused) {
    // Three messages go in but only two answers are expected: the open is a notification, so it is
    // neither answered nor followed by diagnostics.
    const auto r = run({{hover(1, 0, 0), open(kScript), hover(2, 0, 0)}});
    // Cut off right before the id's value, so that each expected answer can add its own.
    const std::string refused = R"({"error":{"code":-32002,"message":"initialize first"},"id":)";
    EXPECT_EQ(r.messages, (std::vector<std::string>{refused + R"(1,"jsonrpc":"2.0"})", refused + R"(2,"jsonrpc":"2.0"})"}));
}

// Frames the reader cannot use cost that frame only.
TEST(Protocol, BrokenFramesAreAnsweredAndTheStreamGoesOn) {
    // Raw bytes are needed here because run() would frame each body correctly.
    const std::string init = framed(kInit);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"no length", "Content-Type: x\r\n\r\n{}"},
        {"length not a number", "Content-Length: 12x\r\n\r\n"},
        {"length beyond the limit", "Content-Length: 99999999999999999999\r\n\r\n"},
    };
    for (const auto& c : cases) {
        const auto r = runBytes(init + c.bytes + framed(kShutdown) + framed(kExit));
        // Guarantees the initialize answer and at least one more, so that front() and back() below
        // have something to return.
        ASSERT_GE(r.messages.size(), 2u) << c.name;
        const std::vector<std::string> after(r.messages.begin() + 1, r.messages.end());
        // A frame that cannot be used is answered like malformed JSON, with a null id, since no
        // request id could be read. Only the first and last answers are looked at; further ones in
        // between would pass.
        EXPECT_EQ(after.front(), R"({"error":{"code":-32700,"message":"the message is not JSON"},"id":null,"jsonrpc":"2.0"})")
            << c.name;
        // A length beyond the limit swallows the rest of the stream, which
        // it claims as its body.
        if (std::string(c.name) != "length beyond the limit") {
            EXPECT_EQ(after.back(), kShutdownAnswer) << c.name;
        }
    }
    // Stray bytes before a frame: the frame is still found.
    const auto r = runBytes(init + "garbage" + framed(kShutdown) + framed(kExit));
    EXPECT_EQ(r.messages.back(), kShutdownAnswer);
    // Zero needs both the shutdown and the exit to have been read, so the frame after the found
    // one arrived too.
    EXPECT_EQ(r.exitCode, 0);
    // A body cut short by the end of the input.
    EXPECT_EQ(runBytes(init + "Content-Length: 100\r\n\r\n{\"jsonrpc\"").exitCode, 1);
}

// Ten thousand one-character edits, each in a batch of its own: the text
// is the one the edits make, and each version is published.
TEST(Protocol, TenThousandEditsKeepTheText) {
    std::vector<std::vector<std::string>> batches = {{kInit, open("PIN A\nINT N\nON BOOT\n  N = 0\nENDON\nA = N\n")}};
    for (int i = 0; i < 10000; ++i)
        batches.push_back({change(i + 2, R"([{"range":{"start":{"line":3,"character":6},"end":{"line":3,"character":7}},"text":")" +
                                             std::to_string(i % 10) + R"("}])")});
    batches.push_back({hover(5, 1, 4), kShutdown, kExit});
    const auto r = run(batches);
    // The initialize answer, the publish for the open, one publish per edit, then the hover and
    // shutdown answers. A batch per edit is what makes the count exact.
    ASSERT_EQ(r.messages.size(), 1u + 1 + 10000 + 2);
    // Message k holds version k from 1 on: the open is version 1 at index 1, and the last edit, i
    // = 9999, is version 10001.
    EXPECT_EQ(r.messages[10001], diagnostics(10001, "[]"));
    EXPECT_EQ(r.messages[10002], R"({"id":5,"jsonrpc":"2.0","result":{"contents":{"kind":"markdown","value":"```velmo\nINT N\n```\nvariable, line 2"}}})");
    EXPECT_EQ(r.exitCode, 0);
}

// A 5 MB script opens, and its error is found at its far end.
TEST(Protocol, AFiveMegabyteDocumentIsAnswered) {
    std::string text = "PIN A\nINT N\n";
    while (text.size() < 5'000'000) text += "N = N + 1 ' counting up, one line at a time\n";
    // The only faulty line, an assignment with nothing on its right, placed last so that the whole
    // text must be read to find it.
    text += "N = \n";
    const auto r = run({{kInit, open(text), kShutdown, kExit}});
    ASSERT_EQ(r.messages.size(), 3u);
    // Index 2, not 1: everything came in one batch, so the shutdown answer precedes the
    // diagnostics.
    const Json published = Json::parse(r.messages[2]);
    // Exactly one: PIN A is never used in this text, yet no unused-pin warning is expected beside
    // the error.
    ASSERT_EQ(published["params"]["diagnostics"].size(), 1u);
    EXPECT_EQ(published["params"]["diagnostics"][0]["code"], "expression-expected");
    EXPECT_EQ(r.exitCode, 0);
}

}  // namespace
}  // namespace velmo::lsp
