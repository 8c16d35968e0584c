// SPICE's expressions, as ngspice evaluates them in .param lines and in
// braces ({2*R1}) wherever a value stands: numbers with SPICE's scale
// factors (1k, 2.5u, 1meg), names of parameters, + - * / % and ^ or **
// (left to right, above unary minus: -2^2 is -4), comparisons (== != < <=
// > >=, 1 or 0), && || !, a ? b : c, and the functions abs sqrt exp log
// (natural) log10 sin cos tan atan pow min max floor ceil. Names are not
// case-sensitive.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velmo::testbench {

// Looks a parameter up by its name in lower case; false when there is
// none.
using ParameterLookup = std::function<bool(const std::string& name, double& value)>;

// Evaluates `text`. False, with `error` saying what and where (column,
// from 1), for text that is not an expression, an unknown name or
// function, or a result that is not a finite number.
bool evaluateExpression(std::string_view text, const ParameterLookup& lookup, double& value, std::string& error);

}  // namespace velmo::testbench
