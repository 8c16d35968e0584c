/*
 * Keeps the open documents in step with the editor and answers questions about them, choosing a
 * script or a bench function by each document's language. serve() gathers frames into a batch for
 * handleBatch, which passes the bodies in order through handle to a request or a notification.
 * Document notifications edit documents_ and note the uri in changed_, and diagnostics for those
 * uris go out once the batch is done. state_ gates the traffic: initialize comes first, and after
 * shutdown requests get errors. A failing request throws up to handleRequest, which turns the
 * exception into an error answer.
 */
#include "lsp/server.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "lsp/features.h"

namespace velmo::lsp {

namespace {

// A request's id as a key for the cancelled set; "" for none.
std::string idKey(const Json& id) {
    // dump() keeps a string's quotes, so the number 7 and the string "7" have different keys and
    // cancelling one leaves the other alone. Null, a fraction such as 1.5, a boolean, an array or
    // an object counts as no id.
    if (id.is_number_integer() || id.is_string()) return id.dump();
    return "";
}

// A missing or mistyped field throws Json::exception, which handleRequest answers as
// InvalidParams. The numbers are not compared with the document's size here.
Position positionIn(const Json& params) {
    const Json& p = params.at("position");
    return {p.at("line").get<int64_t>(), p.at("character").get<int64_t>()};
}

bool isBench(const Document& doc) { return doc.language() == Language::Bench; }

}  // namespace

// The pointer is borrowed from documents_: closing the document, or opening the same uri again,
// destroys what it points to.
const Document* Server::document(const std::string& uri) const {
    const auto it = documents_.find(uri);
    return it == documents_.end() ? nullptr : it->second.get();
}

// The lookup compares uris as exact strings, so a document is found only if the editor spelled its
// uri as uriOfPath does.
std::optional<std::string> Server::openText(const std::string& path) const {
    const Document* doc = document(uriOfPath(path));
    if (!doc) return std::nullopt;
    return doc->text();
}

void Server::handleBatch(const std::vector<std::string>& bodies) {
    // A cancellation anywhere in the batch reaches the requests before it
    // that are still waiting.
    std::set<std::string> cancelled;
    for (const std::string& body : bodies) {
        const Json message = Json::parse(body, nullptr, false);
        // The order of these tests matters: operator[] on a const Json needs the key to be
        // present, so contains() comes first.
        if (!message.is_object() || !message.contains("method") || message["method"] != "$/cancelRequest") continue;
        if (message.contains("params") && message["params"].is_object() && message["params"].contains("id"))
            cancelled.insert(idKey(message["params"]["id"]));
    }
    for (const std::string& body : bodies) {
        // Bodies after an exit are not handled, and the diagnostics still due are not published.
        if (exited_) return;
        handle(body, cancelled);
    }
    // publishDiagnostics looks into changed_ to see which benches get their own turn, so the set
    // stays whole until the loop is over.
    for (const std::string& uri : changed_) publishDiagnostics(uri);
    changed_.clear();
}

void Server::handle(const std::string& body, const std::set<std::string>& cancelled) {
    // With exceptions turned off, bad input parses to a discarded value, which the next line tests
    // for.
    const Json message = Json::parse(body, nullptr, false);
    if (message.is_discarded()) return respondError(nullptr, ErrorCode::ParseError, "the message is not JSON");
    if (!message.is_object()) return respondError(nullptr, ErrorCode::InvalidRequest, "a message is a JSON object");
    const auto method = message.find("method");
    const auto id = message.find("id");
    // An id of unusable type cannot be echoed back, so the answer carries null. Past this point an
    // id that is present has a non-empty key.
    if (id != message.end() && idKey(*id).empty())
        return respondError(nullptr, ErrorCode::InvalidRequest, "a request's id is a number or a string");
    if (method == message.end()) {
        // A response to a request of ours: the server sends none.
        if (id != message.end()) return;
        return respondError(nullptr, ErrorCode::InvalidRequest, "a message without a method");
    }
    if (!method->is_string()) {
        if (id != message.end()) return respondError(*id, ErrorCode::InvalidRequest, "the method is not a string");
        return respondError(nullptr, ErrorCode::InvalidRequest, "the method is not a string");
    }
    // Absent params become an empty object, so a handler that needs a field fails in at() with a
    // Json::exception, the same way as for a missing field.
    const Json params = message.value("params", Json::object());
    if (id == message.end()) return handleNotification(method->get<std::string>(), params);
    // This comes before the state checks and the handler, so a cancelled request has no effect at
    // all: a cancelled shutdown leaves the server running.
    if (cancelled.contains(idKey(*id))) return respondError(*id, ErrorCode::RequestCancelled, "cancelled");
    handleRequest(*id, method->get<std::string>(), params);
}

void Server::handleRequest(const Json& id, const std::string& method, const Json& params) {
    if (state_ == State::ShutDown) return respondError(id, ErrorCode::InvalidRequest, "the server is shut down");
    if (state_ == State::Uninitialized && method != "initialize")
        return respondError(id, ErrorCode::ServerNotInitialized, "initialize first");
    using Handler = Json (*)(Server&, const Json&);
    struct Method {
        const char* name;
        Handler handler;
    };
    // Lambdas without captures convert to the plain Handler pointer, and being written inside a
    // member they may use Server's private parts. The conversion needs the return type to be
    // exactly Json, hence the explicit one where a body returns something else, such as nullptr.
    static const Method kMethods[] = {
        {"initialize", [](Server& s, const Json& p) { return s.initialize(p); }},
        {"shutdown", [](Server& s, const Json&) -> Json {
             s.state_ = State::ShutDown;
             // state_ refuses later requests, while this flag is what exitCode() reads. The null
             // returned below becomes the answer's result.
             s.shutdown_ = true;
             return nullptr;
         }},
        {"textDocument/hover", [](Server& s, const Json& p) {
             const Document& d = s.requireDocument(p);
             return isBench(d) ? benchHover(d, positionIn(p), s) : scriptHover(d, positionIn(p));
         }},
        {"textDocument/completion", [](Server& s, const Json& p) {
             const Document& d = s.requireDocument(p);
             return isBench(d) ? benchCompletion(d, positionIn(p), s) : scriptCompletion(d, positionIn(p));
         }},
        {"textDocument/definition", [](Server& s, const Json& p) {
             const Document& d = s.requireDocument(p);
             return isBench(d) ? benchDefinition(d, positionIn(p), s) : scriptDefinition(d, positionIn(p));
         }},
        {"textDocument/references", [](Server& s, const Json& p) -> Json {
             const Document& d = s.requireDocument(p);
             if (isBench(d)) return benchReferences(d, positionIn(p));
             // A missing context means false, so the declaration is left out; a context that is no
             // object throws and is answered as InvalidParams.
             const bool withDeclaration = p.contains("context") && p["context"].value("includeDeclaration", false);
             return scriptReferences(d, positionIn(p), withDeclaration);
         }},
        {"textDocument/rename", [](Server& s, const Json& p) -> Json {
             const Document& d = s.requireDocument(p);
             if (isBench(d)) throw RequestError{ErrorCode::RequestFailed, "names in a bench are not renamed"};
             return scriptRename(d, positionIn(p), p.at("newName").get<std::string>());
         }},
        {"textDocument/documentSymbol", [](Server& s, const Json& p) {
             const Document& d = s.requireDocument(p);
             return isBench(d) ? benchSymbols(d) : scriptSymbols(d);
         }},
        {"textDocument/foldingRange", [](Server& s, const Json& p) -> Json {
             const Document& d = s.requireDocument(p);
             return isBench(d) ? Json::array() : scriptFolding(d);
         }},
        {"textDocument/semanticTokens/full", [](Server& s, const Json& p) -> Json {
             const Document& d = s.requireDocument(p);
             return isBench(d) ? Json{{"data", Json::array()}} : scriptSemanticTokens(d);
         }},
        {"textDocument/signatureHelp", [](Server& s, const Json& p) -> Json {
             const Document& d = s.requireDocument(p);
             // The null is wrapped so that both arms of the conditional have type Json.
             return isBench(d) ? Json(nullptr) : scriptSignatureHelp(d, positionIn(p));
         }},
    };
    for (const Method& m : kMethods) {
        if (method != m.name) continue;
        try {
            // The handler finishes before respond starts, so one that throws has sent no result
            // and the client gets just the error.
            return respond(id, m.handler(*this, params));
        } catch (const RequestError& e) {
            return respondError(id, e.code, e.message);
        } catch (const Json::exception& e) {
            return respondError(id, ErrorCode::InvalidParams, std::string("bad params: ") + e.what());
        } catch (const std::bad_alloc&) {
            return respondError(id, ErrorCode::InternalError, "out of memory");
        }
    }
    respondError(id, ErrorCode::MethodNotFound, "unknown method " + method);
}

void Server::handleNotification(const std::string& method, const Json& params) {
    // Tested ahead of the state, so exit works before initialize and after shutdown alike.
    if (method == "exit") {
        exited_ = true;
        return;
    }
    // Before initialize, notifications are dropped; after shutdown only
    // exit counts.
    if (state_ != State::Running) return;
    try {
        if (method == "textDocument/didOpen") didOpen(params);
        else if (method == "textDocument/didChange") didChange(params);
        else if (method == "textDocument/didClose") didClose(params);
        // Everything else ($/cancelRequest, initialized, $/setTrace, ...)
        // needs nothing, and an unknown notification is ignored.
    } catch (const Json::exception&) {
        // A notification has no answer; one with bad params changes nothing.
    } catch (const std::bad_alloc&) {
    }
}

Json Server::initialize(const Json&) {
    state_ = State::Running;
    Json triggers = Json::array({".", "=", " ", "("});
    // Sync kind 2 is incremental: the editor sends edited ranges, which didChange applies.
    // Semantic tokens name their types by index into the legend, so the legend and
    // scriptSemanticTokens must change together.
    return {
        {"capabilities",
         {
             {"positionEncoding", "utf-16"},
             {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
             {"hoverProvider", true},
             {"completionProvider", {{"triggerCharacters", triggers}}},
             {"definitionProvider", true},
             {"referencesProvider", true},
             {"renameProvider", true},
             {"documentSymbolProvider", true},
             {"foldingRangeProvider", true},
             {"semanticTokensProvider", {{"legend", semanticTokenLegend()}, {"full", true}}},
             {"signatureHelpProvider", {{"triggerCharacters", Json::array({"(", ","})}}},
         }},
        {"serverInfo", {{"name", "velmo"}, {"version", VELMO_VERSION}}},
    };
}

// The reference lasts as long as the entry in documents_; the request handlers do not add or
// remove entries, so it holds for the whole answer.
const Document& Server::requireDocument(const Json& params) const {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    const Document* doc = document(uri);
    if (!doc) throw RequestError{ErrorCode::InvalidParams, "unknown document " + uri};
    return *doc;
}

void Server::didOpen(const Json& params) {
    const Json& item = params.at("textDocument");
    const std::string uri = item.at("uri").get<std::string>();
    // The right side is evaluated before documents_[uri], so a missing text throws before an empty
    // entry can be created. Other code dereferences entries without a null test. Opening a uri
    // that is already open replaces its document.
    documents_[uri] = std::make_unique<Document>(uri, languageOf(uri, item.value("languageId", "")),
                                                 item.value("version", int64_t{0}), item.at("text").get<std::string>());
    changed_.insert(uri);
}

void Server::didChange(const Json& params) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    const auto it = documents_.find(uri);
    if (it == documents_.end()) return;
    Document& doc = *it->second;
    // Without a version the next one is assumed: a document at 4 goes to 5. All changes of one
    // notification carry the same version.
    const int64_t version = params["textDocument"].value("version", doc.version() + 1);
    // Changes apply in array order, and a range refers to the text as the changes before it left
    // it, so they cannot be reordered or merged.
    for (const Json& change : params.at("contentChanges")) {
        const std::string& text = change.at("text").get_ref<const std::string&>();
        // A change without a range holds the whole new text; later ones in the array then edit
        // that text.
        if (!change.contains("range")) {
            doc.replaceAll(version, text);
            continue;
        }
        const Json& range = change["range"];
        // at("start") runs first, since braces evaluate left to right, which makes the unchecked
        // range["start"] after it valid.
        const Position from{range.at("start").at("line").get<int64_t>(), range["start"].at("character").get<int64_t>()};
        const Position to{range.at("end").at("line").get<int64_t>(), range["end"].at("character").get<int64_t>()};
        doc.replace(version, from, to, text);
    }
    // A set, so ten edits to one document in a batch still lead to one entry.
    changed_.insert(uri);
}

void Server::didClose(const Json& params) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    if (documents_.erase(uri) == 0) return;
    // A document edited and closed in the same batch is no longer due; opening it again puts it
    // back.
    changed_.erase(uri);
    // The editor forgets the closed document's problems.
    notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}});
}

void Server::publishDiagnostics(const std::string& uri) {
    const Document* doc = document(uri);
    if (!doc) return;
    Json diagnostics = isBench(*doc) ? benchDiagnostics(*doc, *this) : scriptDiagnostics(*doc);
    notify("textDocument/publishDiagnostics",
           {{"uri", uri}, {"version", doc->version()}, {"diagnostics", std::move(diagnostics)}});
    // A bench shows its parts' script errors: a changed script is news to
    // every open bench.
    if (isBench(*doc)) return;
    // Benches in changed_ are skipped because handleBatch publishes them in their own turn: if
    // script a and bench b both changed, a's turn leaves b out.
    for (const auto& [other, bench] : documents_)
        if (isBench(*bench) && !changed_.contains(other))
            notify("textDocument/publishDiagnostics", {{"uri", other},
                                                       {"version", bench->version()},
                                                       {"diagnostics", benchDiagnostics(*bench, *this)}});
}

void Server::respond(const Json& id, Json result) {
    // The replace handler swaps invalid UTF-8 for a replacement character. The strict default
    // would throw a Json::exception, which handleRequest would report as bad params.
    send_(Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}.dump(-1, ' ', false,
                                                                                   Json::error_handler_t::replace));
}

void Server::respondError(const Json& id, int code, const std::string& message) {
    send_(Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}.dump(
        -1, ' ', false, Json::error_handler_t::replace));
}

void Server::notify(const std::string& method, Json params) {
    send_(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}.dump(
        -1, ' ', false, Json::error_handler_t::replace));
}

int serve(ByteSource& in, const std::function<void(const std::string&)>& out) {
    MessageReader reader(in);
    Server server(out);
    std::vector<std::string> batch;
    for (;;) {
        batch.clear();
        bool ended = false;
        // One message, then whatever has arrived with it.
        do {
            std::string body;
            // Reading comes before asking ready(), so a batch begins by waiting for input instead
            // of spinning. It closes at 10000 entries even if more is waiting, so a steady flow
            // cannot hold off the answers for ever.
            const Frame frame = reader.next(body);
            if (frame == Frame::End) {
                // Messages read before the end stay in the batch and are still handled below.
                ended = true;
                break;
            }
            // A malformed frame has no id to answer: it is answered as a
            // message that is no JSON, with a null id.
            batch.push_back(frame == Frame::Message ? std::move(body) : std::string());
        } while (reader.ready() && batch.size() < 10000);
        server.handleBatch(batch);
        // Tested before ended: when shutdown, exit and the end of input fall in one batch, the
        // status is 0. Input that ends without an exit gives 1, even after a shutdown.
        if (server.exited()) return server.exitCode();
        if (ended) return 1;
    }
}

namespace {

class StdinSource : public ByteSource {
public:
    size_t read(char* into, size_t size) override {
        for (;;) {
            // Reads the descriptor directly, because bytes held in a stdio buffer would be
            // invisible to the poll in ready().
            const ssize_t n = ::read(0, into, size);
            if (n >= 0) return static_cast<size_t>(n);
            // An interrupted read is tried again; another error returns 0, the same as the end of
            // input.
            if (errno != EINTR) return 0;
        }
    }
    bool ready() override {
        pollfd fd{0, POLLIN, 0};
        // The zero timeout makes this return at once. A closed pipe also counts as ready, and the
        // read that follows then returns 0. A failed poll counts as not ready, which merely ends
        // the batch early.
        return ::poll(&fd, 1, 0) > 0;
    }
};

}  // namespace

int serveStdio() {
    StdinSource in;
    return serve(in, [](const std::string& body) {
        const std::string message = framed(body);
        std::fwrite(message.data(), 1, message.size(), stdout);
        // stdout to a pipe is normally buffered in full, so without the flush an answer could stay
        // here while the server waits for the editor's next message.
        std::fflush(stdout);
    });
}

}  // namespace velmo::lsp
