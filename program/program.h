// The compiled program: everything Engine::compile makes from a script's
// text, finished and const from then on. Parts whose scripts are the same
// text share one Program; the state each part runs with is its Runtime.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "program/bus_setup.h"
#include "program/expr.h"
#include "program/expr_arena.h"
#include "program/instr.h"
#include "program/instruction.h"
#include "program/value.h"
#include "program/variable.h"
#include "velmo/analogue.h"
#include "velmo/diagnostic.h"

namespace velmo {

struct Program {
    // First, so that it goes last: every expression below lives in it.
    ExprArena expressions;
    std::vector<Variable> variables;                 // the variable table
    std::unordered_map<std::string, int32_t> names;  // upper-case name -> variable index
    std::vector<Instr> code;                         // the statement list
    std::vector<ExprPtr> defaults;                   // default-value expressions (Variable::init)
    std::vector<ExprPtr> dataItems;                  // DATA items in source order
    bool dataRepeat = false;                         // DATA REPEAT: READ wraps around
    std::vector<int32_t> declarations;               // declared variables in order (boot initialises them)
    std::map<std::string, std::string> aliases;      // ALIAS name -> part pin/node/property name
    std::vector<std::string> pinNames;               // part pin per pin number (CONTROL bus pins appended)
    std::vector<std::string> nodeNames;              // part analogue pin per node number
    std::vector<NodeOutput> outputs;                 // NODE V/I/R outputs
    std::vector<OutputRamp> ramps;                   // start ramp of each output, parallel to `outputs`
    std::vector<SensePair> senses;                   // NODE SENSE elements
    std::vector<int32_t> liveNodes;                  // nodes read live from the solver iterate
    std::vector<std::string> powerPins;              // POWER pins
    bool hasNodes = false;                           // analogue mode
    std::vector<ControlRecord> controls;             // at most three
    I2cSetup i2c;
    SpiSetup spi;
    UartSetup uart;
    std::vector<Diagnostic> warnings;                // compile warnings
    std::vector<Diagnostic> errors;                  // a failed compile: its error, then notes

    // Storage. The cells of the stored classes (Int, Float, Bool, String,
    // EventId) are run state: every Runtime starts with a copy of
    // `initialCells`. Constants never change, so their values stay here.
    std::vector<Value> initialCells;                 // indexed by Variable::firstCell
    std::vector<Value> constants;                    // Constant and Power: indexed by Variable::firstCell

    // Indices of the predefined variables the engine writes.
    int32_t evtIdVar = -1;
    int32_t i2cRegVar = -1, i2cDataVar = -1, i2cRwVar = -1;
    int32_t spiInVar = -1, spiOutVar = -1, spiCountVar = -1;
    int32_t uartDataVar = -1;
    int32_t timestepVar = -1;                        // script variable TIMESTEP, -1 none

    // The statement loop's instructions: each statement's in order, then a
    // Leave, then those of the numeric subtrees the tree walk meets (see
    // Expr::segment). `statementStart[k]` is where statement k starts, and
    // `statementStart[code.size()]` the Leave.
    std::vector<Instruction> instructions;
    std::vector<int32_t> statementStart;
    std::vector<std::unique_ptr<CaseTable>> caseTables;   // the SWITCH tables instructions use
    int32_t firstTemporary = 0;   // the cell of the instructions' first partial result

    // The number of cell 0 of a stored variable, as the prepared forms
    // address it.
    int32_t cellOf(int32_t var) const { return variables[var].firstCell; }
};

}  // namespace velmo
