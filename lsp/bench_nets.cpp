#include "lsp/bench_nets.h"

#include <string_view>

#include "lsp/bench_words.h"

namespace velmo::lsp {

namespace {

// A line kind's nets: `positional` has a letter per word without '=' after
// the first one, D for a net it drives, R for one it reads, - for another
// word, and a final * repeats the letter before it to the end of the line;
// `keyed` names the NAME=NET words, each with its letter.
struct LineNets {
    std::string_view first;
    std::string_view positional;
    std::string_view keyed;  // "tx:D rx:R"
};

constexpr LineNets kLineNets[] = {
    {".level", "D", ""},
    {".clock", "D", ""},
    {".pattern", "D", ""},
    {".pulse", "D", ""},
    {".pullup", "D*", ""},
    {".pulldown", "D*", ""},
    {".bus", "-R*", ""},
    {".dac", "RD", ""},         // NET, then the NODE it drives
    {".adc", "RD", ""},         // NODE, then the NET it drives
    {".i2cmaster", "-DD", ""},  // SDA and SCL, open drain
    {".spimaster", "-DDDR", ""},
    {".uartport", "", "tx:D rx:R"},
    {"r", "RR", ""},
    {"c", "RR", ""},
    {"l", "RR", ""},
    {"v", "DR", ""},
    {"i", "DR", ""},
};

const LineNets* lineNets(const std::string& first) {
    const std::string key = first.starts_with('.') ? first : first.substr(0, 1);
    for (const LineNets& row : kLineNets)
        if (row.first == key) return &row;
    return nullptr;
}

NetRole roleOf(char letter) { return letter == 'D' ? NetRole::Drives : NetRole::Reads; }

void partPins(int64_t line, const std::vector<Word>& words, std::vector<NetMention>& out) {
    for (size_t i = 1; i < words.size(); ++i) {
        const Word& w = words[i];
        if (lower(w.text) == "params:") break;
        const size_t eq = w.text.find('=');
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
            const size_t at = row.keyed.find(key);
            if (at != std::string_view::npos && eq + 1 < w.text.size())
                out.push_back({line, w.start + eq + 1, w.text.size() - eq - 1, w.text.substr(eq + 1),
                               roleOf(row.keyed[at + key.size()]), ""});
            continue;
        }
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
        if (first == ".end") break;
        if (isPartLine(words)) {
            partPins(l, words, out);
        } else if (const LineNets* row = lineNets(first)) {
            lineOfKind(l, words, *row, out);
        }
    }
    return out;
}

}  // namespace velmo::lsp
