// What the server answers about scripts and benches: each case a document,
// one request and its exact result.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "lsp/reference.h"
#include "lsp/server.h"

namespace velmo::lsp {
namespace {

// The result of one request on a freshly opened document.
Json ask(const std::string& text, const std::string& method, Json params, const std::string& uri = "file:///w/a.velmo") {
    // Declared before the server, whose callback writes into it by reference, so that it outlives
    // the server.
    std::vector<std::string> sent;
    Server server([&](const std::string& body) { sent.push_back(body); });
    // params is a copy, so a caller can send the same object again with one field changed, as the
    // rename test does.
    params["textDocument"] = {{"uri", uri}};
    const Json init{{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", Json::object()}};
    const Json open{{"jsonrpc", "2.0"},
                    {"method", "textDocument/didOpen"},
                    {"params", {{"textDocument", {{"uri", uri}, {"languageId", "velmo"}, {"version", 1}, {"text", text}}}}}};
    const Json request{{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", params}};
    // The order matters: initialize comes first, then the document is opened, and only then is the
    // request made about it.
    server.handleBatch({init.dump(), open.dump(), request.dump()});
    for (const std::string& body : sent) {
        const Json message = Json::parse(body);
        // Notifications carry no id and count as -1, and the answer to initialize has id 0, so
        // only the answer to the request matches. A refused request yields its error object, whose
        // code a test can read like a result.
        if (message.value("id", -1) == 1) return message.contains("result") ? message["result"] : message["error"];
    }
    // A string, not null, since null is a proper answer here (nothing to show) and a lost reply
    // must not pass for it.
    return "no answer";
}

Json at(int line, int character) { return {{"position", {{"line", line}, {"character", character}}}}; }

std::string hoverText(const std::string& text, int line, int character) {
    const Json r = ask(text, "textDocument/hover", at(line, character));
    return r.is_null() ? "(none)" : r["contents"]["value"].get<std::string>();
}

// The numbers beside the lines are the script's own, from 1; the positions in the tests below are
// one less. Many expected ranges depend on the exact text, so a changed space or line here changes
// them too.
const std::string kCounter =
    "PIN CLK, Q[4]\n"              // 1
    "NPROP TPD = 10n\n"            // 2
    "INT COUNT = 0, R[2..5]\n"     // 3
    "ON EVENT EI_INPUT\n"          // 4
    "  IF CLK = POSEDGE THEN\n"    // 5
    "    COUNT = (COUNT + 1) MOD 16\n"
    "    R[2] = ABS(COUNT)\n"      // 7
    "  ENDIF\n"
    "  Q = COUNT AFTER TPD\n"      // 9
    "  GOTO done\n"
    "done:\n"                      // 11
    "ENDON\n";

TEST(ScriptHover, ShowsDeclarationsAndTheReference) {
    const struct {
        int line, character;
        const char* text;
    } cases[] = {
        {8, 18, "```velmo\nNPROP TPD = 10n\n```\nproperty, line 2"},
        {5, 5, "```velmo\nINT COUNT = 0\n```\nvariable, line 3"},
        {6, 4, "```velmo\nINT R[2..5]\n```\nvariable, line 3"},
        {0, 9, "```velmo\nPIN Q[0..3]\n```\npin, line 1, driven"},
        {3, 0, "```velmo\nON EVENT EI_INPUT\n```\nhandler, line 4 to 12"},
        {6, 12, "```velmo\nABS(x)\n```\nthe absolute value of x"},
        {4, 14, "```velmo\nIF CLK = POSEDGE\n```\nedges: a pin compared with one is true when it changed so"},
        {3, 11, "```velmo\n−3\n```\nan input change of the part"},
        {8, 12, "```velmo\n[LET] target = expression [AFTER t [, t2] | AT t]\n```\nAssigns the value; on a PIN or NODE, "
                "AFTER drives it t later (t2 for falling drives) and AT at the absolute time t."},
        {10, 1, "```velmo\nlabel DONE\n```\nlabel, line 11"},
        {1, 14, "(none)"},
    };
    for (const auto& c : cases) EXPECT_EQ(hoverText(kCounter, c.line, c.character), c.text) << c.line << ":" << c.character;
}

TEST(ScriptNavigation, DefinitionReferencesAndRename) {
    const Json definition = ask(kCounter, "textDocument/definition", at(8, 6));
    EXPECT_EQ(definition.dump(),
              R"({"range":{"end":{"character":9,"line":2},"start":{"character":4,"line":2}},"uri":"file:///w/a.velmo"})");
    // The label is asked for from its GOTO; includeDeclaration brings in the place where it is
    // defined, line index 10, as the second result.
    Json params = at(9, 8);
    params["context"] = {{"includeDeclaration", true}};
    const Json references = ask(kCounter, "textDocument/references", params);
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references[0]["range"]["start"].dump(), R"({"character":7,"line":9})");
    EXPECT_EQ(references[1]["range"]["start"].dump(), R"({"character":0,"line":10})");

    // Assigning a new position also drops the context of the request before.
    params = at(2, 5);
    params["newName"] = "N";
    const Json rename = ask(kCounter, "textDocument/rename", params);
    std::vector<std::string> places;
    for (const Json& edit : rename["changes"]["file:///w/a.velmo"]) {
        EXPECT_EQ(edit["newText"], "N");
        places.push_back(edit["range"]["start"].dump());
    }
    // All five places of COUNT must be edited, the declaration included, and line index 5 has two
    // of them: the target at column 4 and the operand at column 13.
    EXPECT_EQ(places, (std::vector<std::string>{R"({"character":4,"line":2})", R"({"character":4,"line":5})",
                                                R"({"character":13,"line":5})", R"({"character":15,"line":6})",
                                                R"({"character":6,"line":8})"}));
    // The refused names are one that starts with a digit, a word of the language, one with an
    // operator inside and an empty one. The server must answer with an error and not with edits
    // that would break the script.
    for (const char* bad : {"2X", "IF", "A-B", ""}) {
        params["newName"] = bad;
        EXPECT_EQ(ask(kCounter, "textDocument/rename", params)["code"], ErrorCode::RequestFailed) << bad;
    }
}

TEST(ScriptCompletion, OffersWhatFitsWhereTheCursorIs) {
    // The lists name samples, not the whole answer: a word in neither list may be offered without
    // failing the case. Labels are expected in capitals, so lbl is offered as LBL.
    const struct {
        const char* text;
        int line, character;
        std::vector<const char*> offered, notOffered;
    } cases[] = {
        {"PIN A\nlbl:\nGOTO \n", 2, 5, {"LBL"}, {"A", "ABS", "IF"}},
        {"PIN A\nON \n", 1, 3, {"BOOT", "EVENT", "TIMER"}, {"A"}},
        {"PIN A\nON EVENT \n", 1, 9, {"EI_INPUT", "EI_UARTRX"}, {"A", "ABS"}},
        {"PIN A\nA = \n", 1, 4, {"A", "ABS", "SUBSTR", "PI", "EI_INPUT", "AND"}, {"WHILE", "PIN"}},
        {"PIN A\nWH\n", 1, 2, {"WHILE", "PIN", "A"}, {"ABS"}},
        // A statement starts with the first word of its form, or with a
        // word that closes or goes on a block.
        {"PIN A\n\n", 1, 0, {"IF", "ENDIF", "NEXT", "UNTIL", "INTEGER"}, {"THEN", "AFTER", "TO", "STEP", "BOOT", "UNIT"}},
    };
    for (const auto& c : cases) {
        const Json r = ask(c.text, "textDocument/completion", at(c.line, c.character));
        std::set<std::string> labels;
        for (const Json& item : r["items"]) labels.insert(item["label"]);
        for (const char* word : c.offered) EXPECT_TRUE(labels.contains(word)) << c.text << " offers " << word;
        for (const char* word : c.notOffered) EXPECT_FALSE(labels.contains(word)) << c.text << " offers " << word;
    }
}

// Semantic tokens come as five numbers each: lines down from the token before, columns from its
// start (or from the line's start on a new line), length, type and modifiers. In the first line
// PIN is 0,0,3,0,0, then A, four columns on, is 0,4,1,3,0. The second line starts with 1,0, and
// its columns count afresh.
TEST(ScriptStructure, SymbolsFoldingTokensAndSignatures) {
    std::vector<std::string> symbols;
    for (const Json& s : ask(kCounter, "textDocument/documentSymbol", Json::object()))
        symbols.push_back(s["name"].get<std::string>() + " " + s["detail"].get<std::string>());
    EXPECT_EQ(symbols, (std::vector<std::string>{"CLK PIN", "Q PIN", "TPD NPROP", "COUNT INT", "R INT", "DONE label",
                                                 "ON EVENT EI_INPUT ON EVENT"}));

    EXPECT_EQ(ask(kCounter, "textDocument/foldingRange", Json::object()).dump(),
              R"([{"endLine":11,"startLine":3},{"endLine":7,"startLine":4}])");

    // PIN A ' c  ->  keyword, pin, comment
    EXPECT_EQ(ask("PIN A ' c\nA = \"s\" + 1\n", "textDocument/semanticTokens/full", Json::object()).dump(),
              R"({"data":[0,0,3,0,0,0,4,1,3,0,0,2,3,9,0,1,0,1,3,0,0,2,1,10,0,0,2,3,8,0,0,4,1,10,0,0,2,1,7,0]})");

    // Two commas stand before the cursor, so the third parameter, index 2, is the active one
    // although nothing is written for it yet. The call need not be closed.
    const Json help = ask("PIN A\nA = LIMIT(A, 0, \n", "textDocument/signatureHelp", at(1, 16));
    // The raw string needs the delimiter j because the label LIMIT(x, lo, hi) contains a
    // parenthesis followed by a quote, which would end a plain one.
    EXPECT_EQ(help.dump(),
              R"j({"activeParameter":2,"activeSignature":0,"signatures":[{"documentation":"x clamped to lo … hi","label":"LIMIT(x, lo, hi)","parameters":[{"label":"x"},{"label":"lo"},{"label":"hi"}]}]})j");
    // A parenthesis that only groups, with no function name before it, has no signature to show.
    EXPECT_TRUE(ask("PIN A\nA = (1, 2\n", "textDocument/signatureHelp", at(1, 9)).is_null());
}

// Positions count UTF-16 units: a character outside the BMP is two.
TEST(ScriptPositions, CountUtf16Units) {
    const Json r = ask("PIN A\nPRINT \"\xF0\x9F\x98\x80\xC3\xA9\"; B\n", "textDocument/hover", at(1, 0));
    // The first 14 characters are the fence, the line break and the word PRINT, enough to show
    // that the statement was found on a line with characters of several bytes.
    EXPECT_EQ(r["contents"]["value"].get<std::string>().substr(0, 14), "```velmo\nPRINT");
    // A session of its own, since ask returns only the answer to a request and this test reads
    // what the server sends unasked once a document is opened. The script never declares B, which
    // gives the server something to report there. Counted in bytes B would stand at column 16, in
    // code points at 12, so only UTF-16 units give 13.
    std::vector<std::string> sent;
    Server server([&](const std::string& body) { sent.push_back(body); });
    server.handleBatch({R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})",
                        Json{{"jsonrpc", "2.0"},
                             {"method", "textDocument/didOpen"},
                             {"params", {{"textDocument", {{"uri", "file:///w/u.velmo"}, {"version", 1},
                                                           {"text", "PIN A\nPRINT \"\xF0\x9F\x98\x80\xC3\xA9\"; B\n"}}}}}}
                            .dump()});
    // B after the emoji (2 units) and the é (1 unit): character 13.
    EXPECT_NE(sent.back().find(R"("range":{"end":{"character":14,"line":1},"start":{"character":13,"line":1}})"),
              std::string::npos)
        << sent.back();
}

// Read in binary, so that line ends and columns stay as they are on disk. A file that cannot be
// opened gives an empty string.
std::string readExample(const std::string& name) {
    std::ifstream in(std::string(VELMO_EXAMPLES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A bench opened beside the example scripts; `script` is the open buffer
// of counter4.velmo, or none.
std::vector<Json> benchSession(const std::string& bench, const std::string* script, const Json& request) {
    // The bench's address lies in the real examples folder, so that a script it names without a
    // path, such as counter4.velmo, is found beside it. VELMO_EXAMPLES has to be an absolute path
    // for the address to be well formed. The text of t.cir itself comes from the message that
    // opens it.
    const std::string dir = std::string("file://") + VELMO_EXAMPLES;
    std::vector<std::string> sent;
    Server server([&](const std::string& body) { sent.push_back(body); });
    std::vector<std::string> batch = {R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})"};
    // The script is opened before the bench, so its buffer is already there when the bench is
    // checked against it.
    if (script)
        batch.push_back(Json{{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                             {"params", {{"textDocument", {{"uri", dir + "/counter4.velmo"}, {"version", 1}, {"text", *script}}}}}}
                            .dump());
    batch.push_back(Json{{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                         {"params", {{"textDocument", {{"uri", dir + "/t.cir"}, {"version", 1}, {"text", bench}}}}}}
                        .dump());
    // With a null request the session only opens documents, which is enough for a test of
    // diagnostics. Otherwise the bench's address is filled in here, so callers give just the
    // method and the position.
    if (!request.is_null()) {
        Json r = request;
        r["params"]["textDocument"] = {{"uri", dir + "/t.cir"}};
        batch.push_back(r.dump());
    }
    server.handleBatch(batch);
    // Everything sent is returned, notifications and the answer to initialize included; callers
    // pick theirs by method or by id.
    std::vector<Json> out;
    for (const std::string& body : sent) out.push_back(Json::parse(body));
    return out;
}

TEST(Bench, PartScriptErrorsShowAtTheirXLineAndOpenBuffersWin) {
    const std::string bench = readExample("counter4.cir");
    // An open script may have diagnostics of its own, so the address is compared as well. Null
    // means that nothing was published for the bench, which differs from the empty array of a
    // bench without errors.
    const auto published = [](const std::vector<Json>& messages) {
        for (const Json& m : messages)
            if (m.value("method", "") == "textDocument/publishDiagnostics" &&
                m["params"]["uri"].get<std::string>().ends_with("t.cir"))
                return m["params"]["diagnostics"];
        return Json();
    };
    EXPECT_EQ(published(benchSession(bench, nullptr, nullptr)), Json::array());
    std::string broken = readExample("counter4.velmo");
    // The ten characters of the condition lose their last one, the 1, so THEN follows the equals
    // sign directly and is the unexpected word.
    broken.replace(broken.find("IF RST = 1"), 10, "IF RST = ");
    const Json d = published(benchSession(bench, &broken, nullptr));
    ASSERT_EQ(d.size(), 1u);
    // The error shows in the bench at the XU1 line, index 3, while its message gives the line in
    // the script, 24, and the related location leads to the script.
    EXPECT_EQ(d[0]["range"]["start"]["line"], 3);
    EXPECT_EQ(d[0]["code"], "unexpected-keyword");
    EXPECT_EQ(d[0]["message"], "XU1: script counter4.velmo, line 24: unexpected keyword THEN");
    EXPECT_TRUE(d[0]["relatedInformation"][0]["location"]["uri"].get<std::string>().ends_with("counter4.velmo"));

    // A missing file, and a device that would never end, are not read.
    for (const char* part : {"XU1 nothere.velmo A=a\n", "XU1 /dev/zero A=a\n"}) {
        // The .tran line comes first, so the part stands on line index 1, where the diagnostic
        // must be.
        const Json unread = published(benchSession(std::string(".tran 1u\n") + part, nullptr, nullptr));
        ASSERT_EQ(unread.size(), 1u) << part;
        EXPECT_EQ(unread[0]["code"], "script-unreadable") << part;
        EXPECT_EQ(unread[0]["range"]["start"]["line"], 1) << part;
    }
}

// The bench reader's own error stands at its line, with its code, and
// covers the word it is about where it knows it; one about the whole
// file at the first line; a line whose text is not as written (a
// {parameter}) is marked whole.
TEST(Bench, TheReadersErrorStandsAtItsLineAndWord) {
    // Columns count from 0 and `to` is one past the word: in ".clock clk fast" the word fast fills
    // 11 to 14, hence 11 and 15. In the part line "CLK = a=b" is marked as one piece, 19 to 28,
    // spaces included.
    const struct {
        const char* bench;
        int line, from, to;   // to: -1 for the line's end
    } cases[] = {
        {".tran 1u\n\n.clock clk fast\n", 2, 11, 15},
        {".tran 1u\n  .clockk clk 1n\n", 1, 2, 9},
        {".tran 1u\nQ1 a b c\n", 1, 0, 2},
        {".tran 1u\nXU1 counter4.velmo CLK = a=b RST=rst\n", 1, 19, 28},
        {".tran 1u\n.pattern q 0 1 -5n 0\n", 1, 15, 18},
        {".param w=1n\n.tran 1u\n.clock clk {w} COUNT=x\n", 2, 0, -1},
        {".clock clk 1u\n", 0, 0, -1},
    };
    for (const auto& c : cases) {
        // Stays null when nothing is published; its size is then 0 and the assertion below stops
        // the test.
        Json found;
        for (const Json& m : benchSession(c.bench, nullptr, nullptr))
            if (m.value("method", "") == "textDocument/publishDiagnostics") found = m["params"]["diagnostics"];
        ASSERT_EQ(found.size(), 1u) << c.bench;
        EXPECT_EQ(found[0]["range"]["start"].dump(), Json({{"character", c.from}, {"line", c.line}}).dump())
            << c.bench << found[0].dump();
        if (c.to >= 0) {
            EXPECT_EQ(found[0]["range"]["end"].dump(), Json({{"character", c.to}, {"line", c.line}}).dump())
                << c.bench << found[0].dump();
        }
        EXPECT_EQ(found[0]["code"], "bad-bench-line") << c.bench;
        EXPECT_EQ(found[0]["severity"], 1) << c.bench;
    }
}

TEST(Bench, CompletionHoverAndDefinitionOnAPartLine) {
    const std::string bench = readExample("counter4.cir");
    // Each call starts a server of its own, so no answer depends on the one before.
    const auto answer = [&](const char* method, int line, int character) {
        const Json request{{"jsonrpc", "2.0"}, {"id", 1}, {"method", method},
                           {"params", {{"position", {{"line", line}, {"character", character}}}}}};
        for (const Json& m : benchSession(bench, nullptr, request))
            if (m.value("id", -1) == 1) return m["result"];
        return Json();
    };
    const auto labels = [](const Json& completion) {
        std::set<std::string> out;
        for (const Json& item : completion["items"]) out.insert(item["label"]);
        return out;
    };
    // XU1 counter4.velmo CLK=clk ...: pins after the script, nets after '=',
    // properties after PARAMS:, line kinds at the start of a line.
    EXPECT_TRUE(labels(answer("textDocument/completion", 3, 19)).contains("Q[3:0]="));
    EXPECT_TRUE(labels(answer("textDocument/completion", 3, 24)).contains("clk"));
    EXPECT_TRUE(labels(answer("textDocument/completion", 3, 74)).contains("TPD="));
    EXPECT_TRUE(labels(answer("textDocument/completion", 4, 0)).contains(".clock"));
    EXPECT_EQ(answer("textDocument/hover", 5, 2)["contents"]["value"],
              "```\n.clock NET PERIOD [DUTY=0.5] [DELAY=0] [COUNT=n] [INIT=0]\n```\nA clock of the given period.");
    const Json script = answer("textDocument/definition", 3, 6);
    EXPECT_TRUE(script["uri"].get<std::string>().ends_with("/examples/counter4.velmo"));
    const Json pin = answer("textDocument/definition", 3, 42);  // Q[3:0]=q
    EXPECT_EQ(pin["range"]["start"].dump(), R"({"character":4,"line":12})");
    EXPECT_EQ(answer("textDocument/hover", 3, 42)["contents"]["value"], "```velmo\nPIN Q[0..3]\n```\npin, line 13, driven");
}

// The word after .check is a kind of check, whose forms the hover shows
// from the rows the docs' table of checks is made of.
TEST(Bench, HoverOnAKindOfCheckShowsEachOfItsForms) {
    const std::string bench = readExample("counter4.cir");
    const auto hover = [&](int line, int character) {
        const Json request{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "textDocument/hover"},
                           {"params", {{"position", {{"line", line}, {"character", character}}}}}};
        for (const Json& m : benchSession(bench, nullptr, request))
            if (m.value("id", -1) == 1) return m["result"];
        return Json();
    };
    // Builds the expected hover from the reference rows themselves, a blank line between two
    // forms, so rewording a row needs no change here. The two searches for the forms of at then
    // make sure that both really are among the rows.
    const auto rowOf = [](const char* word) {
        std::string text;
        for (const velmo::lsp::ReferenceRow* row : velmo::lsp::benchCheckReferences(word))
            text += (text.empty() ? "" : "\n\n") + std::string("```\n") + std::string(row->written) + "\n```\n" +
                    std::string(row->text);
        return text;
    };
    EXPECT_EQ(hover(19, 9)["contents"]["value"], rowOf("edges"));   // .check edges co rising 1
    const std::string at = hover(10, 8)["contents"]["value"];        // .check at 100n q=0: nets, and a signal
    EXPECT_EQ(at, rowOf("at"));
    EXPECT_NE(at.find(".check at TIME NET=VALUE"), std::string::npos) << at;
    EXPECT_NE(at.find(".check at TIME SIGNAL VALUE"), std::string::npos) << at;
    EXPECT_TRUE(hover(10, 12).is_null());   // the time is no kind
}

// From a net anywhere in the bench to the lines that drive it: a part pin
// its script drives, a stimulus; a pin the script only reads is no driver.
// Its references are every line that names it.
TEST(Bench, ANetLeadsToItsDrivers) {
    const std::string bench = readExample("counter4.cir");
    // One net with three kinds of driver, and another that is only read. No part is needed, so no
    // script plays a role.
    const std::string buses = ".tran 1u\n.pullup a b\n.uartport u TX=b RX=c\n.i2cmaster m a b\n.check at 1u c=1\n";
    const struct {
        const std::string* bench;
        int line, character;
        const char* drivers;  // line:start-end of each, in bench order
    } cases[] = {
        {&bench, 10, 15, "3:48-49"},  // q in .check at 100n q=0: XU1's Q[3:0]=q
        {&bench, 3, 23, "5:7-10"},    // clk on the part line: the .clock
        {&bench, 19, 13, "3:53-55"},  // co in .check edges: XU1's CO=co
        {&bench, 3, 38, "7:9-11"},    // en: the .pattern, not XU1's input EN
        {&buses, 1, 10, "1:10-11 2:15-16 3:15-16"},  // b: the pull-up, the UART's TX, the I2C master
        {&buses, 4, 13, ""},                          // c: the UART only reads it
    };
    for (const auto& c : cases) {
        const Json request{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "textDocument/definition"},
                           {"params", {{"position", {{"line", c.line}, {"character", c.character}}}}}};
        std::string found;
        // The ranges are joined in the order the server gives them, so the comparison checks the
        // order too. An empty string stands for a net without a driver.
        for (const Json& m : benchSession(*c.bench, nullptr, request)) {
            if (m.value("id", -1) != 1) continue;
            for (const Json& l : m["result"]) {
                EXPECT_TRUE(l["uri"].get<std::string>().ends_with("/t.cir"));
                const Json& r = l["range"];
                // Appended piece by piece: GCC 12 warns falsely about the
                // temporaries of one long concatenation.
                if (!found.empty()) found += ' ';
                found.append(std::to_string(r["start"]["line"].get<int>())).append(":");
                found.append(std::to_string(r["start"]["character"].get<int>())).append("-");
                found.append(std::to_string(r["end"]["character"].get<int>()));
            }
        }
        EXPECT_EQ(found, c.drivers) << c.line << ":" << c.character;
    }
    // The references of a net are every line that names it.
    const Json request{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "textDocument/references"},
                       {"params", {{"position", {{"line", 3}, {"character", 38}}}, {"context", {{"includeDeclaration", true}}}}}};
    std::vector<int> lines;
    for (const Json& m : benchSession(bench, nullptr, request))
        if (m.value("id", -1) == 1)
            for (const Json& l : m["result"]) lines.push_back(l["range"]["start"]["line"]);
    EXPECT_EQ(lines, (std::vector<int>{3, 7}));
}

// A bench's outline: its lines, then each net once where it is first named.
TEST(Bench, SymbolsAreTheLinesAndTheNets) {
    const Json request{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "textDocument/documentSymbol"}, {"params", Json::object()}};
    std::vector<std::string> symbols;
    for (const Json& m : benchSession(".tran 1u\nXU1 counter4.velmo CLK=clk Q[3:0]=q\n.clock clk 10n\n.check at 5n q=1\n",
                                      nullptr, request))
        if (m.value("id", -1) == 1)
            for (const Json& s : m["result"])
                symbols.push_back(s["name"].get<std::string>() + "@" + std::to_string(s["selectionRange"]["start"]["line"].get<int>()) +
                                  ":" + std::to_string(s["selectionRange"]["start"]["character"].get<int>()));
    // clk is listed at 1:23, on the part line that names it first, and not at the .clock line that
    // drives it.
    EXPECT_EQ(symbols, (std::vector<std::string>{".tran 1u@0:0", "XU1@1:0", ".clock clk@2:0", ".check at@3:0", "clk@1:23",
                                                 "q@1:34"}));
}

// .param names inside an open {expression} and on a .step line.
TEST(Bench, ParametersAreCompletedWhereAValueIsWritten) {
    const std::string bench = ".param tpd=5n vdd=3.3\n.clock clk {t\n.step param \n.clock clk 1u {tpd} \n";
    const struct {
        // In the first case the brace is still open at the cursor. In the last it was closed
        // before the cursor, so column 20 is an ordinary place again, where nets are offered.
        int line, character;
        bool parameters;
    } cases[] = {{1, 13, true}, {2, 12, true}, {3, 20, false}};
    for (const auto& c : cases) {
        const Json request{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "textDocument/completion"},
                           {"params", {{"position", {{"line", c.line}, {"character", c.character}}}}}};
        std::set<std::string> labels;
        for (const Json& m : benchSession(bench, nullptr, request))
            if (m.value("id", -1) == 1)
                for (const Json& item : m["result"]["items"]) labels.insert(item["label"]);
        EXPECT_EQ(labels.contains("tpd") && labels.contains("vdd"), c.parameters) << c.line;
        // The net clk is the counterpart: where parameters are offered nets are not, so a server
        // that offered everything everywhere would fail.
        EXPECT_EQ(labels.contains("clk"), !c.parameters) << c.line;
    }
}

}  // namespace
}  // namespace velmo::lsp
