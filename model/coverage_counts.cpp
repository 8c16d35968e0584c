#include "model/coverage_counts.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

#include "velmo/coverage.h"

// The simulator may delete parts on more than one thread; MinGW's win32
// thread model has no std::mutex, and there the library runs on one.
#if defined(_GLIBCXX_HAS_GTHREADS) || !defined(__GLIBCXX__)
#include <mutex>
#define VELMO_COVERAGE_LOCK 1
#endif

namespace velmo {

namespace {

struct ScriptCounts {
    std::map<int32_t, uint64_t> lines;
    std::map<int32_t, std::pair<uint64_t, std::string>> handlers;   // head line -> entries, head
};

// The head of a handler as written on its line, blanks run together.
std::string headText(std::string_view text, int32_t line) {
    size_t at = 0;
    for (int32_t n = 1; n < line && at != std::string_view::npos; ++n) {
        at = text.find('\n', at);
        if (at != std::string_view::npos) ++at;
    }
    if (at == std::string_view::npos) return {};
    std::string head;
    for (; at < text.size() && text[at] != '\n' && text[at] != '\r' && text[at] != '\''; ++at) {
        const char c = text[at] == '\t' ? ' ' : text[at];
        if (c == ' ' && (head.empty() || head.back() == ' ')) continue;
        head += c;
    }
    while (!head.empty() && head.back() == ' ') head.pop_back();
    return head;
}

// Every script's counts of this library load, written out when the load
// ends.
class CoverageTable {
public:
    explicit CoverageTable(const char* file) : file_(file != nullptr ? file : "") {}
    CoverageTable(const CoverageTable&) = delete;
    CoverageTable& operator=(const CoverageTable&) = delete;
    ~CoverageTable() {
        try {
            write();
        } catch (...) {   // out of memory at unload: the counts are lost, the host is not
        }
    }

    bool on() const { return !file_.empty(); }

    void add(const std::string& text, const ScriptCoverage& coverage) {
        const uint64_t hash = scriptHash(text);
#if defined(VELMO_COVERAGE_LOCK)
        std::lock_guard<std::mutex> hold(lock_);
#endif
        ScriptCounts& counts = scripts_[hash];
        for (const LineHits& line : coverage.lines) counts.lines[line.line] += line.hits;
        for (const HandlerHits& handler : coverage.handlers) {
            auto [at, added] = counts.handlers.try_emplace(handler.line, 0, std::string());
            if (added) at->second.second = headText(text, handler.line);
            at->second.first += handler.entries;
        }
    }

private:
    void write() const {
        if (scripts_.empty()) return;
        std::string out;
        char number[64];
        for (const auto& [hash, counts] : scripts_) {
            std::snprintf(number, sizeof number, "script %016llx\n", static_cast<unsigned long long>(hash));
            out += number;
            for (const auto& [line, hits] : counts.lines) {
                std::snprintf(number, sizeof number, "line %d %llu\n", line, static_cast<unsigned long long>(hits));
                out += number;
            }
            for (const auto& [line, handler] : counts.handlers) {
                std::snprintf(number, sizeof number, "handler %d %llu ", line,
                              static_cast<unsigned long long>(handler.first));
                out += number;
                out += handler.second;
                out += '\n';
            }
            out += "end\n";
        }
        // One write of the whole text, appended: processes that end at
        // once (benches run as tests side by side) do not mix their lines.
        std::FILE* f = std::fopen(file_.c_str(), "ab");
        if (f == nullptr) return;
        std::setvbuf(f, nullptr, _IOFBF, out.size() + 1);
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
    }

    std::string file_;
    std::map<uint64_t, ScriptCounts> scripts_;
#if defined(VELMO_COVERAGE_LOCK)
    std::mutex lock_;
#endif
};

CoverageTable& table() {
    static CoverageTable counts(std::getenv(kCoverageFileVariable));
    return counts;
}

}  // namespace

bool coverageCounted() { return table().on(); }

void addCoverage(const std::string& text, const Engine& engine) noexcept {
    try {
        table().add(text, engine.coverage());
    } catch (...) {   // out of memory: this part's counts are lost
    }
}

}  // namespace velmo
