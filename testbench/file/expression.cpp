/*
 * Evaluates an expression in one pass over its text, working out each value as it is read, with no
 * tree kept. Each level of precedence is a method that calls the next tighter one, from
 * conditional() down to primary(), which goes back to conditional() for a parenthesis. They share
 * the position at_ and the message error_. After a failure the methods still return numbers, but
 * these mean nothing: a result counts only once run() has returned true.
 */
#include "testbench/file/expression.h"

#include <cctype>
#include <cmath>

#include "testbench/analogue/spice_value.h"

namespace velmo::testbench {

namespace {

// Deeper nesting than any deck needs; the limit keeps a line of ten
// thousand parentheses from exhausting the stack.
constexpr int kMaxDepth = 200;

struct Function {
    const char* name;
    int arguments;
    double (*apply)(const double*);
};

// Names stand in lower case because name() lowers the word before comparing. No entry may take
// more than two arguments, the size of args in name(). fmin and fmax give the other operand when
// one is NaN.
const Function kFunctions[] = {
    {"abs", 1, [](const double* a) { return std::fabs(a[0]); }},
    {"sqrt", 1, [](const double* a) { return std::sqrt(a[0]); }},
    {"exp", 1, [](const double* a) { return std::exp(a[0]); }},
    {"log", 1, [](const double* a) { return std::log(a[0]); }},
    {"log10", 1, [](const double* a) { return std::log10(a[0]); }},
    {"sin", 1, [](const double* a) { return std::sin(a[0]); }},
    {"cos", 1, [](const double* a) { return std::cos(a[0]); }},
    {"tan", 1, [](const double* a) { return std::tan(a[0]); }},
    {"atan", 1, [](const double* a) { return std::atan(a[0]); }},
    {"floor", 1, [](const double* a) { return std::floor(a[0]); }},
    {"ceil", 1, [](const double* a) { return std::ceil(a[0]); }},
    {"pow", 2, [](const double* a) { return std::pow(a[0], a[1]); }},
    {"min", 2, [](const double* a) { return std::fmin(a[0], a[1]); }},
    {"max", 2, [](const double* a) { return std::fmax(a[0], a[1]); }},
};

class Parser {
public:
    Parser(std::string_view text, const ParameterLookup& lookup) : text_(text), lookup_(lookup) {}

    // Text left over is a failure, so "1 2" stops at column 3. Only the final value is tested for
    // being finite: 1/0 fails, while 1/(1/0) passes as 0. `value` is written even on failure.
    bool run(double& value) {
        value = conditional();
        skipSpace();
        if (ok() && at_ < text_.size()) fail("'" + std::string(1, text_[at_]) + "' where the expression should end");
        if (ok() && !std::isfinite(value)) failWhole("the expression is not a finite number");
        return ok();
    }
    const std::string& error() const { return error_; }

private:
    bool ok() const { return error_.empty(); }
    // Fails at `column` (from 0), where the parse is by default.
    void fail(const std::string& why, size_t column = std::string::npos) {
        // The first failure is kept; later ones may only follow from it as the methods unwind.
        if (!ok()) return;
        error_ = why + " (column " + std::to_string((column == std::string::npos ? at_ : column) + 1) + ")";
    }
    // Fails for the whole expression, at no one column.
    void failWhole(const std::string& why) {
        if (ok()) error_ = why;
    }
    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    // Moves past `op` if it comes next. Blanks are skipped even when it does not, so at_ then
    // stands on the next character to read.
    bool take(std::string_view op) {
        skipSpace();
        if (text_.substr(at_, op.size()) != op) return false;
        at_ += op.size();
        return true;
    }

    // conditional -> or ['?' conditional ':' conditional]
    double conditional() {
        const Depth depth(*this);
        if (!ok()) return 0;
        const double test = logicalOr();
        if (!take("?")) return test;
        // Both branches are read and evaluated, so an unknown name fails even in the branch not
        // chosen. The last branch is itself a conditional: a ? b : c ? d : e groups as a ? b : (c
        // ? d : e).
        const double yes = conditional();
        if (!take(":")) {
            fail("':' expected after the '?' branch");
            return 0;
        }
        const double no = conditional();
        return test != 0 ? yes : no;
    }
    // or -> and {'||' and}
    double logicalOr() {
        double v = logicalAnd();
        while (ok() && take("||")) {
            // Read into r first: inside the || below, a true left side would skip the call and
            // leave the right side unread.
            const double r = logicalAnd();
            v = (v != 0 || r != 0) ? 1 : 0;
        }
        return v;
    }
    // and -> equality {'&&' equality}
    double logicalAnd() {
        double v = equality();
        while (ok() && take("&&")) {
            const double r = equality();
            v = (v != 0 && r != 0) ? 1 : 0;
        }
        return v;
    }
    // equality -> relation {('==' | '!=') relation}
    double equality() {
        double v = relation();
        for (;;) {
            if (take("==")) v = v == relation() ? 1 : 0;
            else if (take("!=")) v = v != relation() ? 1 : 0;
            else return v;
        }
    }
    // relation -> sum {('<=' | '>=' | '<' | '>') sum}
    double relation() {
        double v = sum();
        for (;;) {
            // The two-character operators come first, since < would match the start of <= and
            // leave the = behind. Chains go left to right: 3 > 2 > 1 becomes 1 > 1, which is 0.
            if (take("<=")) v = v <= sum() ? 1 : 0;
            else if (take(">=")) v = v >= sum() ? 1 : 0;
            else if (take("<")) v = v < sum() ? 1 : 0;
            else if (take(">")) v = v > sum() ? 1 : 0;
            else return v;
        }
    }
    // sum -> product {('+' | '-') product}
    double sum() {
        double v = product();
        for (;;) {
            if (take("+")) v += product();
            else if (take("-")) v -= product();
            else return v;
        }
    }
    // product -> unary {('*' | '/' | '%') unary}
    double product() {
        double v = unary();
        for (;;) {
            skipSpace();
            if (text_.substr(at_, 2) == "**") return v;   // a power, taken by unary's power
            if (take("*")) v *= unary();
            else if (take("/")) v /= unary();
            else if (take("%")) v = std::fmod(v, unary());
            else return v;
        }
    }
    // unary -> ('-' | '+' | '!') unary | power
    double unary() {
        const Depth depth(*this);
        if (!ok()) return 0;
        if (take("-")) return -unary();
        if (take("+")) return unary();
        skipSpace();
        if (text_.substr(at_, 2) != "!=" && take("!")) return unary() == 0 ? 1 : 0;
        return power();
    }
    // power -> primary {('^' | '**') ['-' | '+'] primary}, left to right
    double power() {
        double v = primary();
        while (ok() && (take("^") || take("**"))) {
            // One sign is taken here because primary() accepts none: 2^-1 is 0.5. The exponent is
            // a primary, not a power, so 2^3^2 is 8^2 = 64.
            double sign = 1;
            if (take("-")) sign = -1;
            else take("+");
            v = std::pow(v, sign * primary());
        }
        return v;
    }
    // primary -> number | name | name '(' conditional {',' conditional} ')' | '(' conditional ')'
    double primary() {
        skipSpace();
        if (!ok()) return 0;
        if (at_ >= text_.size()) {
            fail("the expression ends where a value should follow");
            return 0;
        }
        const char c = text_[at_];
        if (c == '(') {
            ++at_;
            const double v = conditional();
            if (!take(")")) fail("')' expected");
            return v;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return number();
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') return name();
        fail("'" + std::string(1, c) + "' where a value should be");
        return 0;
    }
    double number() {
        // digits [. digits] [e [sign] digits] letters: the whole value as
        // SPICE writes it, scale factor and unit included.
        const size_t from = at_;
        while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == '.')) ++at_;
        at_ = analogue::afterExponent(text_, at_);
        while (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_]))) ++at_;
        double v = 0;
        std::string why;
        // at_ is past the number by now, so a failure is reported at its first character.
        if (!analogue::parseSpiceValue(std::string(text_.substr(from, at_ - from)), v, why)) fail(why, from);
        return v;
    }
    double name() {
        const size_t from = at_;
        std::string word;
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_'))
            word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text_[at_++]))));
        // A parenthesis makes the word a function, even after a blank; without one the word goes
        // to the lookup, even if it is max.
        if (take("(")) {
            for (const Function& f : kFunctions) {
                if (word != f.name) continue;
                double args[2] = {0, 0};
                for (int i = 0; i < f.arguments; ++i) {
                    // max(1) fails here for want of a comma; abs(1,2) fails at the ')' test below.
                    if (i > 0 && !take(",")) {
                        fail(word + "() takes " + std::to_string(f.arguments) + " arguments");
                        return 0;
                    }
                    args[i] = conditional();
                }
                if (!take(")")) fail(word + "() takes " + std::to_string(f.arguments) + " argument" +
                                     (f.arguments == 1 ? "" : "s") + "; ')' expected");
                return f.apply(args);
            }
            fail("unknown function " + word + "()", from);
            return 0;
        }
        double v = 0;
        if (!lookup_(word, v)) fail("unknown parameter '" + word + "'", from);
        return v;
    }

    // Counts how deep the parse is, failing past kMaxDepth.
    struct Depth {
        // A parenthesis costs two levels, one in conditional() and one in unary(), so a number
        // inside 99 of them reaches 200 and a hundredth fails. The constructor only records the
        // failure; its caller must test ok() next to stop the recursion.
        explicit Depth(Parser& p) : p_(p) {
            if (++p_.depth_ > kMaxDepth) p_.fail("the expression is nested too deeply");
        }
        ~Depth() { --p_.depth_; }
        Parser& p_;
    };

    // Neither the text nor the lookup is copied, so both must outlive the parser.
    std::string_view text_;
    const ParameterLookup& lookup_;
    size_t at_ = 0;
    int depth_ = 0;
    std::string error_;
};

}  // namespace

bool evaluateExpression(std::string_view text, const ParameterLookup& lookup, double& value, std::string& error) {
    Parser parser(text, lookup);
    // A local takes the result, so that the caller's `value` stays as it was on failure.
    double v = 0;
    if (!parser.run(v)) {
        error = parser.error();
        return false;
    }
    value = v;
    return true;
}

}  // namespace velmo::testbench
