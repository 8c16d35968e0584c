/*
 * Keeps the text of an open document and converts between the editor's positions (lines from 0,
 * UTF-16 units) and the 1-based lines and byte columns used elsewhere. The line starts and the
 * script analysis are built from the text when first asked for, even by const methods, and dropped
 * at each edit. References to them therefore hold only until the next change. The free functions
 * at the end choose a document's language, read scripts from disk and turn file URIs into paths
 * and back.
 */
#include "lsp/document.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace velmo::lsp {

namespace {

// The byte length of the UTF-8 sequence that starts with `lead`; a stray
// continuation byte counts as one.
size_t sequenceLength(unsigned char lead) {
    // Bytes 0x80 to 0xBF are continuations and fall under the first test together with ASCII.
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// UTF-16 units of the bytes [from, to) of `text`.
int64_t unitsBetween(const std::string& text, size_t from, size_t to) {
    int64_t units = 0;
    for (size_t i = from; i < to;) {
        const size_t n = sequenceLength(static_cast<unsigned char>(text[i]));
        // A four-byte sequence lies beyond U+FFFF and takes a surrogate pair in UTF-16; shorter
        // ones take one unit. So `é` is two bytes but one unit.
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

// Only the text is folded to lower case, so the suffix must be given in lower case.
bool endsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = s[s.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

Document::Document(std::string uri, Language language, int64_t version, std::string text)
    : uri_(std::move(uri)), language_(language), version_(version), text_(std::move(text)) {}

void Document::changed(int64_t version) {
    version_ = version;
    // An empty list means not built yet, which works because a built one has at least the entry 0.
    lineStarts_.clear();
    analysis_.reset();
}

void Document::replaceAll(int64_t version, std::string text) {
    text_ = std::move(text);
    changed(version);
}

bool Document::replace(int64_t version, Position from, Position to, const std::string& text) {
    if (from.line < 0 || to.line < 0 || from.character < 0 || to.character < 0) return false;
    // Both offsets are taken from the old text before it is altered. A false result leaves text
    // and version as they were.
    const size_t a = offsetOf(from), b = offsetOf(to);
    if (b < a) return false;
    text_.replace(a, b - a, text);
    changed(version);
    return true;
}

const std::vector<size_t>& Document::lineStarts() const {
    if (lineStarts_.empty()) {
        // `a` and `b` on two lines give the starts 0 and 2. A final newline adds a last, empty
        // line.
        lineStarts_.push_back(0);
        for (const char* p = text_.data(), *end = p + text_.size();
             (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr; ++p)
            lineStarts_.push_back(static_cast<size_t>(p - text_.data()) + 1);
    }
    return lineStarts_;
}

size_t Document::offsetOf(Position p) const {
    const std::vector<size_t>& starts = lineStarts();
    if (p.line < 0) return 0;
    // A line past the end means the end of the text, so an edit that reaches beyond the last line
    // still works.
    if (p.line >= static_cast<int64_t>(starts.size())) return text_.size();
    const size_t start = starts[static_cast<size_t>(p.line)];
    size_t end = static_cast<size_t>(p.line) + 1 < starts.size() ? starts[static_cast<size_t>(p.line) + 1] - 1
                                                                   : text_.size();
    size_t i = start;
    for (int64_t units = 0; i < end && units < p.character;) {
        const size_t n = sequenceLength(static_cast<unsigned char>(text_[i]));
        units += n == 4 ? 2 : 1;
        // The limit keeps a cut-off sequence at the end of a line from swallowing the newline. A
        // position inside a surrogate pair moves on to the end of its character, and one past the
        // line's end stops at the newline.
        i = std::min(i + n, end);
    }
    return i;
}

Position Document::positionOf(int32_t line, int32_t column) const {
    const std::vector<size_t>& starts = lineStarts();
    if (line < 1) return {0, 0};
    // Lines and columns out of range are clamped to the nearest place in the text. In a line
    // `é=1`, column 3 is byte offset 2 and gives character 1.
    const auto l = std::min(static_cast<size_t>(line - 1), starts.size() - 1);
    const size_t start = starts[l];
    const size_t end = l + 1 < starts.size() ? starts[l + 1] - 1 : text_.size();
    const size_t at = std::min(start + static_cast<size_t>(std::max(column, 1) - 1), end);
    return {static_cast<int64_t>(l), unitsBetween(text_, start, at)};
}

int32_t Document::columnOf(Position p) const {
    const std::vector<size_t>& starts = lineStarts();
    // The line is clamped as in offsetOf, so the subtraction cannot go below zero.
    const size_t l = std::min(static_cast<size_t>(std::max<int64_t>(p.line, 0)), starts.size() - 1);
    return static_cast<int32_t>(offsetOf(p) - starts[l]) + 1;
}

std::string Document::lineText(int64_t line) const {
    const std::vector<size_t>& starts = lineStarts();
    if (line < 0 || line >= static_cast<int64_t>(starts.size())) return "";
    const size_t start = starts[static_cast<size_t>(line)];
    size_t end = static_cast<size_t>(line) + 1 < starts.size() ? starts[static_cast<size_t>(line) + 1] - 1
                                                                 : text_.size();
    // Lines may end in CR LF; the CR is dropped so that it does not become part of the last word.
    if (end > start && text_[end - 1] == '\r') --end;
    return text_.substr(start, end - start);
}

const ScriptAnalysis& Document::outline() const {
    // Created once for each state of the text; changed() discards it.
    if (!analysis_) analysis_ = std::make_unique<StagedScriptAnalysis>(text_);
    return analysis_->outline();
}

const ScriptAnalysis& Document::analysis() const {
    // Makes sure that analysis_ exists before the next line uses it.
    outline();
    return analysis_->complete();
}

Language languageOf(const std::string& uri, const std::string& languageId) {
    // Either the editor's language id or the file's ending is enough; everything else is taken as
    // a script.
    if (languageId == "velmo-bench" || endsWith(uri, ".cir") || endsWith(uri, ".sp") || endsWith(uri, ".spice") ||
        endsWith(uri, ".bench"))
        return Language::Bench;
    return Language::Script;
}

std::optional<std::string> readScriptFile(const std::string& path) {
    // The error_code forms report a failure instead of throwing, so a missing file simply gives
    // nullopt.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    // Files above 64 MiB are refused before memory is set aside for them.
    if (error || size > (uintmax_t{64} << 20)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text(static_cast<size_t>(size), '\0');
    file.read(text.data(), static_cast<std::streamsize>(size));
    // The file may have shrunk since its size was taken, so the text is cut to the bytes really
    // read.
    text.resize(static_cast<size_t>(file.gcount()));
    return text;
}

std::optional<std::string> pathOfUri(const std::string& uri) {
    static const std::string kScheme = "file://";
    if (uri.compare(0, kScheme.size(), kScheme) != 0) return std::nullopt;
    std::string path;
    for (size_t i = kScheme.size(); i < uri.size(); ++i) {
        const auto hex = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        // `%20` becomes 2 * 16 + 0 = 32, a blank. A `%` without two hex digits after it is kept as
        // it stands.
        if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
            path += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path;
}

std::string uriOfPath(const std::string& path) {
    std::string uri = "file://";
    static const char* const kHex = "0123456789ABCDEF";
    // Bytes are taken as unsigned so that the shift gives an index from 0 to 15. Each byte of a
    // UTF-8 sequence is escaped by itself: `é` becomes `%C3%A9`.
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::strchr("/-._~", c) != nullptr) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

}  // namespace velmo::lsp
