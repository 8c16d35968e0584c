/*
 * Finds the nets of a bench by walking its lines once, top to bottom, and choosing a reader by the
 * first word. X lines are read as PIN=NET items, and their role is left for a caller with the
 * script to settle. Other lines are matched against a layout string from the bench's own table,
 * whose letters say which words are nets and whether the line drives them. Lines without such a
 * layout add nothing.
 */
#include "lsp/bench_nets.h"

#include <optional>
#include <string_view>

#include "lsp/bench_words.h"
#include "testbench/bench_check.h"

namespace velmo::lsp {

namespace {

// The bench's own word for which words of each kind of line name nets
// (testbench's LineKind::nets): positional letters, then NAME:LETTER items.
struct LineNets {
    // One letter for each word after the first: `D` for a driven net, `-` for a word that is no
    // net, other letters for a net that is read. A final `*` repeats the letter before it.
    std::string_view positional;
    // Items such as `a:D`, split at blanks, for words written `a=net`.
    std::string_view keyed;
};

std::optional<LineNets> lineNets(const std::string& first) {
    const std::string key = first.starts_with('.') ? first : first.substr(0, 1);
    // Built at the first call and kept for the whole run, so the views returned from it stay
    // valid.
    static const std::vector<testbench::BenchLineReference> kinds = testbench::benchLineReference();
    for (const testbench::BenchLineReference& kind : kinds) {
        if (kind.word != key || kind.nets.empty()) continue;
        // The positional letters come first, unless the first item is keyed.
        const std::string_view nets = kind.nets;
        // A layout of `RR a:D` splits into positional `RR` and keyed `a:D`; `a:D b:R` has a colon
        // in its first item and is keyed as a whole.
        const size_t blank = nets.find(' ');
        const std::string_view head = nets.substr(0, blank);
        if (head.find(':') != std::string_view::npos) return LineNets{"", nets};
        return LineNets{head, blank == std::string_view::npos ? std::string_view() : nets.substr(blank + 1)};
    }
    return std::nullopt;
}

NetRole roleOf(char letter) { return letter == 'D' ? NetRole::Drives : NetRole::Reads; }

void partPins(int64_t line, const std::vector<Word>& words, std::vector<NetMention>& out) {
    for (size_t i = 1; i < words.size(); ++i) {
        const Word& w = words[i];
        // What follows are NAME=VALUE properties, which look like pins but name no nets.
        if (lower(w.text) == "params:") break;
        const size_t eq = w.text.find('=');
        // A half-written `Q=` or `=out` is no connection yet. The script's word has no `=` and is
        // passed over here as well.
        if (eq == std::string::npos || eq == 0 || eq + 1 == w.text.size()) continue;
        out.push_back({line, w.start + eq + 1, w.text.size() - eq - 1, w.text.substr(eq + 1), NetRole::PartPin,
                       w.text.substr(0, eq)});
    }
}

void lineOfKind(int64_t line, const std::vector<Word>& words, const LineNets& row, std::vector<NetMention>& out) {
    size_t position = 0;
    for (size_t i = 1; i < words.size(); ++i) {
        const Word& w = words[i];
        const size_t eq = w.text.find('=');
        if (eq != std::string::npos) {
            const std::string key = lower(w.text.substr(0, eq)) + ":";
            // The key must begin an item: `b:` is also found inside `ab:R`, so a hit that does not
            // follow a blank is rejected and the search moves on.
            size_t at = row.keyed.find(key);
            while (at != std::string_view::npos && at > 0 && row.keyed[at - 1] != ' ') at = row.keyed.find(key, at + 1);
            if (at != std::string_view::npos && eq + 1 < w.text.size())
                out.push_back({line, w.start + eq + 1, w.text.size() - eq - 1, w.text.substr(eq + 1),
                               roleOf(row.keyed[at + key.size()]), ""});
            // Keyed words do not advance the position, so they may stand between positional ones
            // without shifting their letters.
            continue;
        }
        // With positional `-D*`, the first word gets `-` and is skipped, and the second and all
        // later ones get `D`. Without the `*`, words past the last letter stay `-`.
        char letter = '-';
        if (position < row.positional.size() && row.positional[position] != '*') letter = row.positional[position];
        else if (row.positional.ends_with('*') && row.positional.size() >= 2) letter = row.positional[row.positional.size() - 2];
        ++position;
        if (letter != '-') out.push_back({line, w.start, w.text.size(), w.text, roleOf(letter), ""});
    }
}

}  // namespace

std::vector<NetMention> netMentions(const Document& doc) {
    std::vector<NetMention> out;
    for (int64_t l = 0; l < doc.lineCount(); ++l) {
        const std::vector<Word> words = wordsOf(doc.lineText(l));
        if (words.empty() || words[0].text[0] == '*') continue;
        const std::string first = lower(words[0].text);
        // Text after `.end` yields no mentions.
        if (first == ".end") break;
        if (isPartLine(words)) {
            partPins(l, words, out);
        } else if (const std::optional<LineNets> row = lineNets(first)) {
            lineOfKind(l, words, *row, out);
        }
    }
    return out;
}

}  // namespace velmo::lsp
