// Declarations: variables, pins, properties, nodes, power pins and aliases.
// They emit no statement; they create names and fill the part's pin, node
// and output lists that the model binds to the simulator.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "frontend/compiler.h"
#include "frontend/lexer.h"
#include "program/numeric.h"
#include "program/variable_table.h"

namespace velmo {

namespace {

// Largest number of cells of one array.
constexpr int64_t kMaxArrayCells = 65536;

// Strips spaces and tabs only; a string of nothing else becomes empty, which parseAlias then
// rejects.
std::string trimBlanks(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

std::string upperCase(std::string s) {
    // toupper is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative, hence the cast to unsigned char first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool isNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// ALIAS text split at commas outside double quotes; the quotes are dropped.
std::vector<std::string> aliasPieces(const std::string& text) {
    // Starting with one empty piece means text without a comma still yields a piece. Empty text or
    // a trailing comma yields an empty piece, which parseAlias reports as malformed. `A=X,B="P,2"`
    // splits into `A=X` and `B=P,2`.
    std::vector<std::string> pieces(1);
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

}  // namespace

// bound -> ['-'] Number   (a whole number that fits 32 bits)
bool Compiler::parseArrayBound(int32_t& bound) {
    // The minus sign is a token of its own, so it is consumed here and applied to the number that
    // follows.
    const bool negative = isOperator("-");
    if (negative) advance();
    const Token& t = current();
    if (t.kind != TokenKind::Number)
        return error(CompileMessage::WholeBoundExpected, "whole number expected in array bounds");
    const double value = negative ? -t.value : t.value;
    // The range is tested on the double, before toInt32 converts it: -2147483648 passes, while
    // 2147483648 and 2.5 are refused.
    if (value != std::floor(value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return error(CompileMessage::WholeBoundExpected, "whole number expected in array bounds");
    bound = toInt32(value);
    advance();
    return true;
}

// A built-in name may be declared again by the script; any other entry of program.names is taken,
// including second names that parseAlias put there. Entries of program.aliases are not looked at,
// because declaring such a name is how its alias takes effect.
bool Compiler::checkNewName(const std::string& name) {
    if (isKeyword(name)) return error(CompileMessage::KeywordAsName, name + " is a keyword and cannot be a name");
    const auto found = program.names.find(name);
    if (found != program.names.end() && !program.variables[found->second].builtin)
        return error(CompileMessage::NameTaken, "name " + name + " already used");
    return true;
}

// Follows a single step: a target that is itself an alias is returned as it stands. A name without
// an alias binds to itself.
std::string Compiler::boundName(const std::string& name) const {
    const auto alias = program.aliases.find(name);
    return alias != program.aliases.end() ? alias->second : name;
}

// Finds or adds, so declarations that name the same part pin share one node index. Indices stay
// valid because names are only appended here.
int32_t Compiler::nodeIndex(const std::string& partPinName) {
    const auto& names = program.nodeNames;
    const auto found = std::find(names.begin(), names.end(), partPinName);
    if (found != names.end()) return static_cast<int32_t>(found - names.begin());
    program.nodeNames.push_back(partPinName);
    return static_cast<int32_t>(program.nodeNames.size()) - 1;
}

// keyword item {, item}
// item -> name [ '[' bound ['..' bound] ']' ] [ '=' expr ]
bool Compiler::parseVariableDeclaration(VarClass cls, bool isProperty) {
    advance();
    for (;;) {
        if (current().kind != TokenKind::Word)
            return error(CompileMessage::NameExpected, "name expected, found " + describeToken());
        const std::string name(current().text);
        // Taken before the cursor moves on, since the token after the name may be on another line.
        const int32_t line = current().line;
        if (!checkNewName(name)) return false;
        advance();
        const int32_t index = createVariable(program, name, cls);
        program.variables[index].line = line;
        program.variables[index].isProperty = isProperty;
        // The script name and the pin name part ways here: after `ALIAS CLK=C1`, a declaration of
        // CLK gets pinName C1.
        program.variables[index].pinName = boundName(name);

        // One bound is a width, two are inclusive limits in either order: `[8]` gives cells 0 to
        // 7, `[3..0]` gives 0 to 3, and `[-2..2]` gives five cells.
        if (isOperator("[")) {
            if (isProperty) return error(CompileMessage::PropertyArray, "a property cannot be an array");
            advance();
            int32_t low = 0;
            int32_t high = 0;
            if (!parseArrayBound(low)) return false;
            if (isOperator("..")) {
                advance();
                if (!parseArrayBound(high)) return false;
                if (high < low) std::swap(low, high);
            } else {
                // Rejecting widths below 1 also keeps the subtraction on the next line from
                // overflowing at the smallest 32-bit value.
                if (low < 1) return error(CompileMessage::ArrayTooNarrow, "array width must be at least 1");
                high = low - 1;
                low = 0;
            }
            // Computed in 64 bits, because the widest bounds, -2147483648..2147483647, span
            // 4294967296 cells and would overflow 32 bits before the limit could be checked.
            const int64_t cells = int64_t{high} - low + 1;
            if (cells > kMaxArrayCells) return error(CompileMessage::ArrayTooBig, "array " + name + " is too big");
            if (!expectOperator("]")) return false;
            Variable& v = program.variables[index];
            v.isArray = true;
            v.low = low;
            v.high = high;
        }

        Variable& v = program.variables[index];
        if (cls == VarClass::Pin) {
            // Pins of one array sit next to each other in pinNames, in rising index order, so cell
            // i is found at firstPin + i - low. The suffix is the script's own index: D[4..6] adds
            // D4, D5 and D6. The 64-bit counter lets the loop end even when high is the largest
            // 32-bit value.
            v.firstPin = static_cast<int32_t>(program.pinNames.size());
            for (int64_t i = v.low; i <= v.high; ++i)
                program.pinNames.push_back(v.isArray ? v.pinName + std::to_string(i) : v.pinName);
        }
        if (isOperator("=")) {
            advance();
            ExprPtr init = parseExpression();
            if (!init) return false;
            // The variable only points at the expression; program.defaults owns it and must
            // outlive that use. The pointer has to be read before the move on the next line
            // empties init.
            program.variables[index].init = init.get();
            program.defaults.push_back(std::move(init));
        } else if (isProperty) {
            // For other declarations the default is optional; for a property its absence ends the
            // compile.
            return error(CompileMessage::PropertyDefaultMissing, "property " + name + " must be given a default value");
        }
        // Reached once the item is complete, so the list keeps the order of the script.
        program.declarations.push_back(index);

        if (!isOperator(",")) return true;
        advance();
    }
}

// NODE [LIVE] item {, item}
// item -> name | (V | I | R | SENSE) '(' pin [',' pin] ')'   [ '=' expr ]
bool Compiler::parseNodeDeclaration() {
    advance();
    // LIVE is a modifier only when a name follows; `NODE LIVE` declares LIVE.
    const bool live = isWord("LIVE") && peek(1).kind == TokenKind::Word;
    if (live) advance();

    enum class Form { Input, Voltage, Current, Resistance, Sense };
    for (;;) {
        if (current().kind != TokenKind::Word)
            return error(CompileMessage::NodeNameExpected, "name expected after NODE, found " + describeToken());
        const std::string word(current().text);
        Form form = Form::Input;
        // V, I, R and SENSE are special only directly before a parenthesis. `NODE V, I` therefore
        // declares two analogue inputs with those names.
        if (peek(1).kind == TokenKind::Operator && peek(1).text == "(") {
            if (word == "V") form = Form::Voltage;
            if (word == "I") form = Form::Current;
            if (word == "R") form = Form::Resistance;
            if (word == "SENSE") form = Form::Sense;
        }

        std::string name = word;
        std::string second;
        advance();
        if (form != Form::Input) {
            // The word itself is already behind the cursor; this passes the '('.
            advance();
            if (current().kind != TokenKind::Word)
                return error(CompileMessage::NodePinExpected, "pin name expected in NODE " + word + "(");
            // The pin in parentheses becomes the declared name, so `NODE V(OUT)` declares OUT, not
            // V.
            name = current().text;
            advance();
            if (isOperator(",")) {
                advance();
                if (current().kind != TokenKind::Word)
                    return error(CompileMessage::NodePinExpected, "second pin name expected");
                second = current().text;
                advance();
            }
            if (!expectOperator(")")) return false;
        }

        // Only the first name is checked, because only it becomes a variable. The second pin
        // merely supplies a node index.
        if (!checkNewName(name)) return false;
        if (isOperator("[")) return error(CompileMessage::NodeArray, "NODE arrays are not supported");
        if (form == Form::Sense && second.empty())
            return error(CompileMessage::SenseNeedsTwoPins, "NODE SENSE needs two pins: SENSE(A,B)");

        const int32_t index = createVariable(program, name, VarClass::Node);
        program.variables[index].line = current().line;
        const std::string pin = boundName(name);
        const int32_t nodeA = nodeIndex(pin);
        // Both pins go through their aliases. A nodeB of -1 means that no second pin was given.
        const int32_t nodeB = second.empty() ? -1 : nodeIndex(boundName(second));
        {
            Variable& v = program.variables[index];
            v.pinName = pin;
            v.nodeA = nodeA;
            v.nodeB = nodeB;
        }

        // Plain inputs and SENSE only read the circuit; the other three forms drive it and so get
        // an entry in program.outputs.
        const bool isOutput = form == Form::Voltage || form == Form::Current || form == Form::Resistance;
        if (form == Form::Sense) {
            // The size before the push is the index of the entry about to be added; the output
            // branch relies on the same order.
            program.variables[index].sense = static_cast<int32_t>(program.senses.size());
            program.senses.push_back(SensePair{nodeA, nodeB});
        } else if (isOutput) {
            program.variables[index].output = static_cast<int32_t>(program.outputs.size());
            // One ramp is pushed for each output pushed, so the index kept in the variable serves
            // both lists. Adding to one without the other would shift every later pairing.
            program.outputs.push_back(NodeOutput{nodeA, nodeB, form == Form::Current, form == Form::Resistance});
            // A resistance output starts open (1e12 ohm); voltage and current at 0.
            OutputRamp ramp;
            if (form == Form::Resistance) ramp.from = ramp.to = 1e12;
            program.ramps.push_back(ramp);
        }

        // LIVE on an output is accepted but adds nothing to the list.
        if (live && !isOutput) {
            for (int32_t node : {nodeA, nodeB}) {
                // Skips the -1 of a node without a second pin.
                if (node < 0) continue;
                auto& liveNodes = program.liveNodes;
                // Several declarations may share a node, but it is listed only once.
                if (std::find(liveNodes.begin(), liveNodes.end(), node) == liveNodes.end())
                    liveNodes.push_back(node);
            }
        }

        if (isOperator("=")) {
            if (!isOutput)
                return error(CompileMessage::AnalogueInputDefault, "an analogue input cannot be given a value");
            advance();
            ExprPtr init = parseExpression();
            if (!init) return false;
            // Same ownership as for variables: a plain pointer here, with the expression held by
            // program.defaults.
            program.variables[index].init = init.get();
            program.defaults.push_back(std::move(init));
        }
        program.declarations.push_back(index);
        program.hasNodes = true;

        if (!isOperator(",")) return true;
        advance();
    }
}

// POWER name {, name}
bool Compiler::parsePowerDeclaration() {
    advance();
    for (;;) {
        if (current().kind != TokenKind::Word)
            return error(CompileMessage::PowerPinExpected, "pin name expected after POWER, found " + describeToken());
        const std::string name(current().text);
        if (!checkNewName(name)) return false;
        advance();
        // The name is stored as written in the script, with no boundName lookup, unlike pins and
        // nodes.
        program.powerPins.push_back(name);
        // Being a variable of its own class reserves the name and lets the expression parser
        // answer a read of it with a specific message.
        program.declarations.push_back(createVariable(program, name, VarClass::Power));
        program.variables[program.declarations.back()].line = current().line;

        if (!isOperator(",")) return true;
        advance();
    }
}

// ALIAS new_name=existing_name {, new_name=existing_name}
// Before a declaration the target is the part pin, node or property the
// name binds to; after one, the new name is a second name of the variable.
bool Compiler::parseAlias(const std::string& text) {
    // Works on the raw text instead of tokens, so a target may contain characters that no name
    // allows. Pieces are applied in order, and a later one can build on a binding made by an
    // earlier one.
    for (const std::string& piece : aliasPieces(text)) {
        // The first '=' divides the piece; any further one belongs to the target.
        const auto equals = piece.find('=');
        if (equals == std::string::npos)
            return error(CompileMessage::AliasMalformed, "ALIAS needs new_name=existing_name");
        // The new name is put in upper case, while the target keeps its spelling because it may
        // name a part pin.
        const std::string newName = upperCase(trimBlanks(piece.substr(0, equals)));
        const std::string target = trimBlanks(piece.substr(equals + 1));
        if (newName.empty() || target.empty())
            return error(CompileMessage::AliasMalformed, "ALIAS needs new_name=existing_name");
        if (!std::all_of(newName.begin(), newName.end(), isNameCharacter))
            return error(CompileMessage::AliasBadName, "ALIAS name " + newName + " is not a valid name");
        if (isKeyword(newName))
            return error(CompileMessage::KeywordAsName, newName + " is a keyword and cannot be a name");

        // Variables are looked up in upper case, so `ALIAS led=out` finds a declared OUT.
        // Built-ins do not count as declared here, and such a target is stored as a plain alias.
        const auto existing = program.names.find(upperCase(target));
        if (existing != program.names.end() && !program.variables[existing->second].builtin) {
            // Both names now lead to the same index, so a read or write through either reaches the
            // same variable.
            program.names[newName] = existing->second;
            // findName passes the variable count plus this counter to nameCache. A second name
            // adds no variable, so without the increment that sum would not show that
            // program.names has changed.
            ++aliasBindings;
        } else {
            // Takes effect when newName is declared later and boundName looks it up. A repeated
            // alias replaces the earlier target.
            program.aliases[newName] = target;
        }
    }
    return true;
}

}  // namespace velmo
