// .param NAME=VALUE ... and {expression}: a bench's parameters, as SPICE
// decks have them. Each .param line defines its names in order, a value
// being a number or an expression of the parameters defined before it;
// every {expression} in a later line is replaced by its value before the
// line is read, so a parameter may stand wherever a value does (element
// values, source parameters, a part's PARAMS:, times of stimuli and
// checks). Names are not case-sensitive; --set NAME=VALUE on the command
// line gives a parameter its value whatever its .param line says.
#pragma once

#include <map>
#include <string>

#include "testbench/file/expression.h"

namespace velmo::testbench {

class BenchParameters {
public:
    // `overrides`: names (any case) and their values, from --set.
    explicit BenchParameters(const std::map<std::string, double>& overrides = {});

    // Notes that a .param on `line` defines `name`, so that a use before it
    // can say where it is.
    void declare(const std::string& name, int line);
    // The text after ".param": NAME=VALUE ..., at `line`. False with `error`.
    bool define(const std::string& text, int line, std::string& error);
    // Replaces each {expression} in `text`, outside double quotes, by its
    // value; with `quotedExpressions`, each 'expression' and
    // par('expression') too (not on a line with expressions of its own,
    // such as .meas). False with `error`.
    bool substitute(std::string& text, int line, std::string& error, bool quotedExpressions = true) const;
    // The lookup expressions use.
    ParameterLookup lookup() const;

    const std::map<std::string, double>& values() const { return values_; }

private:
    bool evaluate(const std::string& expression, int line, const std::string& defining, double& value,
                  std::string& error) const;

    std::map<std::string, double> values_;      // lower-case name -> value
    std::map<std::string, double> overrides_;
    std::map<std::string, int> declared_;       // lower-case name -> its first .param line
};

// A value as the bench writes it back into a line: the shortest text that
// reads back as the same double.
std::string valueText(double value);

}  // namespace velmo::testbench
