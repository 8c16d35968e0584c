// What the server answers about one document: a function per request,
// each taking the document and the request's position. Script documents
// are answered from the script's analysis, benches from the bench check
// and the analyses of their parts' scripts.
#pragma once

#include <string>

#include "lsp/document.h"
#include "lsp/server.h"

namespace velmo::lsp {

// The protocol's Range of a span of one line.
Json rangeOf(const Document& doc, const SourceSpan& span);
// The whole of a 1-based line.
Json lineRange(const Document& doc, int32_t line);
// A 0-based position as the protocol writes it.
Json positionJson(const Position& p);

// The protocol's DiagnosticSeverity of a diagnostic.
int severityNumber(DiagnosticId id);

// How a declaration reads in a hover: its declaration and what the
// script does with it.
std::string describeDeclaration(const Declaration& d);

Json scriptDiagnostics(const Document& doc);
Json scriptHover(const Document& doc, Position at);
Json scriptCompletion(const Document& doc, Position at);
Json scriptDefinition(const Document& doc, Position at);
Json scriptReferences(const Document& doc, Position at, bool includeDeclaration);
// Throws RequestError for a name that cannot be one.
Json scriptRename(const Document& doc, Position at, const std::string& newName);
Json scriptSymbols(const Document& doc);
Json scriptFolding(const Document& doc);
Json scriptSemanticTokens(const Document& doc);
Json scriptSignatureHelp(const Document& doc, Position at);
Json semanticTokenLegend();

Json benchDiagnostics(const Document& doc, const Server& server);
Json benchHover(const Document& doc, Position at, const Server& server);
Json benchCompletion(const Document& doc, Position at, const Server& server);
Json benchDefinition(const Document& doc, Position at, const Server& server);
// The lines that name the net under the cursor.
Json benchReferences(const Document& doc, Position at);
Json benchSymbols(const Document& doc);

}  // namespace velmo::lsp
