// An open document: its text as the editor has it, and the conversions
// between the protocol's positions (0-based line, UTF-16 code units) and
// byte offsets and the analysis's 1-based byte columns.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velmo/script_analysis.h"

namespace velmo::lsp {

enum class Language { Script, Bench };

struct Position {
    int64_t line = 0;
    int64_t character = 0;  // UTF-16 code units
};

class Document {
public:
    Document(std::string uri, Language language, int64_t version, std::string text);

    const std::string& uri() const { return uri_; }
    Language language() const { return language_; }
    int64_t version() const { return version_; }
    const std::string& text() const { return text_; }

    void replaceAll(int64_t version, std::string text);
    // Replaces the range; false when the range lies outside the text.
    bool replace(int64_t version, Position from, Position to, const std::string& text);

    // The byte offset of a position; a character past the end of its line
    // is the line's end, a line past the end is the text's end, a line
    // before the first the text's start.
    size_t offsetOf(Position p) const;
    // 0-based line and UTF-16 character of a 1-based line and byte column.
    Position positionOf(int32_t line, int32_t column) const;
    // The 1-based byte column of a position on its line.
    int32_t columnOf(Position p) const;
    // The text of one 0-based line without its line end.
    std::string lineText(int64_t line) const;
    int64_t lineCount() const { return static_cast<int64_t>(lineStarts().size()); }

    // The script's analysis, made once per version of the text: the
    // outline (diagnostics, declarations, interface) at once, as every
    // change publishes diagnostics; the uses and the token classes only
    // when a request needs them.
    const ScriptAnalysis& outline() const;
    const ScriptAnalysis& analysis() const;

private:
    const std::vector<size_t>& lineStarts() const;
    void changed(int64_t version);

    std::string uri_;
    Language language_;
    int64_t version_;
    std::string text_;
    mutable std::vector<size_t> lineStarts_;  // empty until asked for
    mutable std::unique_ptr<StagedScriptAnalysis> analysis_;
};

// The language of a document: a bench for .cir, .sp, .spice and .bench,
// else by the editor's language id ("velmo-bench" or a script).
Language languageOf(const std::string& uri, const std::string& languageId);

// A script file's text as a bench names it; nullopt for anything but a
// regular file of at most 64 MiB (a device or a pipe would never end).
std::optional<std::string> readScriptFile(const std::string& path);

// A file: URI's path (percent-decoded), nullopt for another scheme.
std::optional<std::string> pathOfUri(const std::string& uri);
std::string uriOfPath(const std::string& path);

}  // namespace velmo::lsp
