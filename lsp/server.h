// `velmo lsp`: a language server for scripts and benches over the base
// protocol. One thread: messages are taken in batches of what has arrived
// together, so that a $/cancelRequest reaches a request still waiting in
// its batch, and a document changed many times in a row is analysed once
// when its diagnostics are published at the end of the batch.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/message_stream.h"

namespace velmo::lsp {

using Json = nlohmann::json;

// The protocol's error codes.
namespace ErrorCode {
inline constexpr int ParseError = -32700;
inline constexpr int InvalidRequest = -32600;
inline constexpr int MethodNotFound = -32601;
inline constexpr int InvalidParams = -32602;
inline constexpr int InternalError = -32603;
inline constexpr int ServerNotInitialized = -32002;
inline constexpr int RequestFailed = -32803;
inline constexpr int RequestCancelled = -32800;
}  // namespace ErrorCode

// A request that cannot be answered: the error the client receives.
struct RequestError {
    int code;
    std::string message;
};

class Server {
public:
    // `send` takes each outgoing message body.
    explicit Server(std::function<void(const std::string&)> send) : send_(std::move(send)) {}

    // Handles the message bodies that arrived together, in order, then
    // publishes the diagnostics of the documents they changed.
    void handleBatch(const std::vector<std::string>& bodies);

    bool exited() const { return exited_; }
    // 0 after shutdown then exit, 1 for an exit without shutdown.
    int exitCode() const { return shutdown_ ? 0 : 1; }

    // The open document, or null.
    const Document* document(const std::string& uri) const;
    // An open document's text for a path, as a bench asks for its scripts.
    std::optional<std::string> openText(const std::string& path) const;

private:
    enum class State { Uninitialized, Running, ShutDown };

    void handle(const std::string& body, const std::set<std::string>& cancelled);
    void handleRequest(const Json& id, const std::string& method, const Json& params);
    void handleNotification(const std::string& method, const Json& params);
    void respond(const Json& id, Json result);
    void respondError(const Json& id, int code, const std::string& message);
    void notify(const std::string& method, Json params);
    void publishDiagnostics(const std::string& uri);

    Json initialize(const Json& params);
    void didOpen(const Json& params);
    void didChange(const Json& params);
    void didClose(const Json& params);
    const Document& requireDocument(const Json& params) const;

    std::function<void(const std::string&)> send_;
    State state_ = State::Uninitialized;
    bool shutdown_ = false;
    bool exited_ = false;
    std::map<std::string, std::unique_ptr<Document>> documents_;
    std::set<std::string> changed_;  // documents whose diagnostics are due
};

// Reads messages from `in` and writes answers through `out` until exit or
// the end of the input; returns the process exit status.
int serve(ByteSource& in, const std::function<void(const std::string&)>& out);

// serve() on the process's standard input and output.
int serveStdio();

}  // namespace velmo::lsp
