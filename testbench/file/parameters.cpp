/*
 * Holds a bench's parameters and works out the expressions that use them. define reads the pairs
 * of a .param line and stores each value in values_, and substitute writes values into the text of
 * other lines; both go through evaluate, which sees only what is in values_ at that moment. Lines
 * therefore have to be handed over in reading order. declare must have been called for the later
 * .param lines if a use before the definition is to be reported with its place.
 */
#include "testbench/file/parameters.h"

#include <cctype>
#include <charconv>

namespace velmo::testbench {

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isName(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

}  // namespace

std::string valueText(double value) {
    // The shortest round-trip form of a double takes at most 24 characters, as in
    // -2.2250738585072014e-308, so 32 are enough.
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

BenchParameters::BenchParameters(const std::map<std::string, double>& overrides) {
    for (const auto& [name, value] : overrides) overrides_[lower(name)] = value;
    // Overrides are in values_ from the start, so an expression can use one even before its .param
    // line, or without any.
    values_ = overrides_;
}

// emplace leaves an existing entry alone, so with calls in reading order the first line of a name
// is the one kept.
void BenchParameters::declare(const std::string& name, int line) { declared_.emplace(lower(name), line); }

ParameterLookup BenchParameters::lookup() const {
    // The function holds this, not a copy: it sees parameters defined later and must not outlive
    // the object. Names are compared as given with lower-case keys.
    return [this](const std::string& name, double& value) {
        const auto found = values_.find(name);
        if (found == values_.end()) return false;
        value = found->second;
        return true;
    };
}

bool BenchParameters::evaluate(const std::string& expression, int line, const std::string& defining, double& value,
                               std::string& error) const {
    std::string missing;
    const bool ok = evaluateExpression(
        expression,
        [&](const std::string& name, double& v) {
            const auto found = values_.find(name);
            if (found != values_.end()) {
                v = found->second;
                return true;
            }
            // Only the first unknown name is kept, as the one the message below is about.
            if (missing.empty()) missing = name;
            return false;
        },
        value, error);
    if (ok) return true;
    // An unknown name that the bench defines elsewhere: say where.
    if (!missing.empty() && missing == defining) {
        error = "'" + missing + "' is defined in terms of itself";
    } else if (const auto later = declared_.find(missing); !missing.empty() && later != declared_.end() &&
                                                           later->second >= line) {
        error = "'" + missing + "' is used before its .param on line " + std::to_string(later->second) +
                "; a parameter may use only those defined before it";
    }
    return false;
}

// Each pair is stored before the next is read, so .param a=2 b={a*3} gives b the value 6. When a
// pair fails, those before it on the line stay defined.
bool BenchParameters::define(const std::string& text, int line, std::string& error) {
    // NAME = VALUE pairs, blanks allowed around '='; VALUE a word, or an
    // expression in braces or single quotes that may hold blanks.
    size_t at = 0;
    const auto skip = [&] {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    };
    bool any = false;
    for (skip(); at < text.size(); skip()) {
        const size_t from = at;
        while (at < text.size() && text[at] != '=' && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        const std::string name = text.substr(from, at - from);
        skip();
        if (at >= text.size() || text[at] != '=' || !isName(name)) {
            error = ".param wants NAME=VALUE, e.g. .param tpd=5n, not '" + text.substr(from) + "'";
            return false;
        }
        ++at;
        skip();
        std::string expression;
        if (at < text.size() && (text[at] == '{' || text[at] == '\'')) {
            const char close = text[at] == '{' ? '}' : '\'';
            // The first closing character ends the value, so braces do not nest here.
            const size_t end = text.find(close, at + 1);
            if (end == std::string::npos) {
                error = "the value of " + name + " has no closing " + std::string(1, close);
                return false;
            }
            expression = text.substr(at + 1, end - at - 1);
            at = end + 1;
        } else {
            const size_t start = at;
            while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
            expression = text.substr(start, at - start);
        }
        if (expression.empty()) {
            error = name + " has no value";
            return false;
        }
        const std::string key = lower(name);
        double value = 0;
        if (!evaluate(expression, line, key, value, error)) {
            error = name + ": " + error;
            return false;
        }
        // An overridden parameter has its expression evaluated all the same, so a mistake in it is
        // reported, but its value stays the one from the overrides.
        if (overrides_.count(key) == 0) values_[key] = value;
        any = true;
    }
    if (!any) error = ".param wants NAME=VALUE, e.g. .param tpd=5n";
    return any;
}

// The result is built in out and moved into text only at the end, so on failure text is unchanged.
// With r=5, "R1 a b {r*2}" becomes "R1 a b 10"; a value put in is not scanned again.
bool BenchParameters::substitute(std::string& text, int line, std::string& error, bool quotedExpressions) const {
    if (text.find('{') == std::string::npos && (!quotedExpressions || text.find('\'') == std::string::npos))
        return true;
    std::string out;
    bool quoted = false;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        // Inside double quotes nothing is replaced; a quote left open protects the rest of the
        // line.
        if (c == '"') quoted = !quoted;
        // {expression}, 'expression' and par('expression'), as ngspice
        // writes an expression where a value stands.
        size_t open = std::string::npos;
        std::string close;
        if (!quoted && c == '{') {
            open = at + 1;
            close = "}";
        } else if (!quoted && quotedExpressions && c == '\'') {
            open = at + 1;
            close = "'";
        } else if (!quoted && quotedExpressions && lower(text.substr(at, 5)) == "par('" &&
                   (at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))) {
            open = at + 5;
            close = "')";
        }
        if (open == std::string::npos) {
            out.push_back(c);
            continue;
        }
        const size_t end = text.find(close, open);
        if (end == std::string::npos) {
            error = close == "}" ? "a '{' with no closing '}'"
                                 : "the expression " + text.substr(at) + " has no closing " + close;
            return false;
        }
        const std::string expression = text.substr(open, end - open);
        double value = 0;
        if (!evaluate(expression, line, "", value, error)) {
            error = text.substr(at, open - at) + expression + close + ": " + error;
            return false;
        }
        out += valueText(value);
        // at stops on the last character of the closing mark, because the loop's ++at then steps
        // past it.
        at = end + close.size() - 1;
    }
    text = std::move(out);
    return true;
}

}  // namespace velmo::testbench
