// Engine::compile: a fresh Runtime, the predefined names, the lexer, the
// statement parser over the whole script, and the checks that need the whole
// script (CONTROL bus pins, GOTO labels, WAIT/SLEEP with NODEs, TIMESTEP).
#include <memory>

#include "frontend/compiler.h"
#include "frontend/lexer.h"
#include "program/variable_table.h"
#include "velmo/engine.h"

namespace velmo {

namespace {

std::string lineMessage(int32_t line, const std::string& text) {
    return "line " + std::to_string(line) + ": " + text;
}

int32_t predefine(Runtime& rt, const char* name, VarClass cls) {
    const int32_t index = createVariable(rt, name, cls);
    rt.variables[index].builtin = true;
    return index;
}

void predefineConstant(Runtime& rt, const char* name, double number, int32_t strength = -1) {
    Value& cell = rt.variables[predefine(rt, name, VarClass::Constant)].cells[0];
    cell.number = number;
    cell.strength = strength;
}

// An edge constant: a change from `from` to `to`.
void predefineEdge(Runtime& rt, const char* name, int32_t from, int32_t to) {
    Value& cell = rt.variables[predefine(rt, name, VarClass::Constant)].cells[0];
    cell.number = to;
    cell.prevLevel = from;
    cell.isEdge = true;
}

void predefineNames(Runtime& rt) {
    predefineConstant(rt, "TRUE", 1);
    predefineConstant(rt, "FALSE", 0);
    predefineConstant(rt, "ACTIVE", 1);
    predefineConstant(rt, "INACTIVE", 0);
    predefineConstant(rt, "T", 1);
    predefineConstant(rt, "F", 0);
    predefineConstant(rt, "EI_ANY", EventIds::Any);
    predefineConstant(rt, "EI_BOOT", EventIds::Boot);
    predefineConstant(rt, "EI_SETTLE", EventIds::Settle);
    predefineConstant(rt, "EI_INPUT", EventIds::Input);
    predefineConstant(rt, "EI_CALLBACK", EventIds::Callback);
    predefineConstant(rt, "EI_I2CSTART", EventIds::I2cStart);
    predefineConstant(rt, "EI_I2CWRITE", EventIds::I2cWrite);
    predefineConstant(rt, "EI_I2CREAD", EventIds::I2cRead);
    predefineConstant(rt, "EI_I2CSTOP", EventIds::I2cStop);
    predefineConstant(rt, "EI_SPISTART", EventIds::SpiStart);
    predefineConstant(rt, "EI_SPIDATA", EventIds::SpiData);
    predefineConstant(rt, "EI_SPISTOP", EventIds::SpiStop);
    predefineConstant(rt, "EI_UARTRX", EventIds::UartRx);
    rt.i2cRegVar = predefine(rt, "I2CREG", VarClass::Int);
    rt.i2cDataVar = predefine(rt, "I2CDATA", VarClass::Int);
    rt.i2cRwVar = predefine(rt, "I2CRW", VarClass::Int);
    rt.spiInVar = predefine(rt, "SPIIN", VarClass::Int);
    rt.spiOutVar = predefine(rt, "SPIOUT", VarClass::Int);
    rt.spiCountVar = predefine(rt, "SPICOUNT", VarClass::Int);
    rt.uartDataVar = predefine(rt, "UARTDATA", VarClass::Int);
    predefineConstant(rt, "PI", 3.141592653589793);
    predefineConstant(rt, "SHI", 1, 1);
    predefineConstant(rt, "SLO", 0, 0);
    predefineConstant(rt, "FLT", 0, 2);
    predefineConstant(rt, "WHI", 1, 4);
    predefineConstant(rt, "WLO", 0, 3);
    predefineEdge(rt, "FF", 0, 0);
    predefineEdge(rt, "FT", 0, 1);
    predefineEdge(rt, "POSEDGE", 0, 1);
    predefineEdge(rt, "TF", 1, 0);
    predefineEdge(rt, "NEGEDGE", 1, 0);
    predefineEdge(rt, "TT", 1, 1);
    rt.evtIdVar = predefine(rt, "EVTID", VarClass::EventId);
    predefine(rt, "TIME", VarClass::Time);
    predefine(rt, "REALTIME", VarClass::Time);
    predefine(rt, "EVTTIME", VarClass::Time);
    predefine(rt, "RANDOM", VarClass::Random);
    predefine(rt, "TDSCALE", VarClass::TdScale);
    const char* dateFields[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "WEEKDAY"};
    for (int32_t sub = 0; sub < 7; ++sub)
        rt.variables[predefine(rt, dateFields[sub], VarClass::DateField)].sub = sub;
}

// The first CONTROL has 20 bus pins, the second and third 16 each.
constexpr int32_t kControlBusPins[] = {20, 16, 16};

bool isStoredClass(VarClass cls) {
    return cls == VarClass::Int || cls == VarClass::Float || cls == VarClass::Bool ||
           cls == VarClass::String || cls == VarClass::EventId;
}

// CTLA0..CTLA19, CTLB0..CTLB15, CTLC0..CTLC15 follow the script's own pins.
bool assignControlBusPins(Compiler& c) {
    Runtime& rt = c.rt;
    for (size_t n = 0; n < rt.controls.size() && n < 3; ++n) {
        ControlRecord& record = rt.controls[n];
        record.letter = static_cast<char>('A' + n);
        record.firstPin = static_cast<int32_t>(rt.pinNames.size());
        record.pinCount = kControlBusPins[n];
        for (int32_t k = 0; k < record.pinCount; ++k) {
            const std::string name = std::string("CTL") + record.letter + std::to_string(k);
            for (const std::string& pin : rt.pinNames) {
                if (pin != name) continue;
                const int32_t line = n < c.controlLines.size() ? c.controlLines[n] : c.current().line;
                c.message = lineMessage(line, "pin name " + name + " is used by the CONTROL buses; rename the pin");
                return false;
            }
            rt.pinNames.push_back(name);
        }
    }
    return true;
}

// A label may be used before it is defined, so GOTOs are bound at the end.
bool resolveGotos(Compiler& c) {
    for (const PendingGoto& ref : c.pendingGotos) {
        const auto label = c.labels.find(ref.label);
        if (label == c.labels.end()) {
            c.message = lineMessage(ref.line, "label " + ref.label + " not found");
            return false;
        }
        c.rt.code[ref.statement].jumpTo = label->second;
    }
    return true;
}

// An analogue script runs from the top at every timepoint, so it cannot stop
// part-way in a WAIT or SLEEP.
bool checkAnalogueWaits(Compiler& c) {
    if (!c.rt.hasNodes) return true;
    for (const Instr& instr : c.rt.code) {
        if (instr.kind != Instr::Wait && instr.kind != Instr::Sleep) continue;
        c.message = lineMessage(instr.line, "WAIT / SLEEP cannot be used in a script with NODE pins "
                                            "(it runs at every analogue timepoint)");
        return false;
    }
    return true;
}

// An ON TIMER without an id has one from the top of the id range. A
// CALLBACK or TIMER that names the same id constantly fires that block
// too: the ids are shared by design, but this is seldom what was meant.
void warnSharedTimerIds(Compiler& c) {
    for (const Instr& instr : c.rt.code) {
        if ((instr.kind != Instr::Callback && instr.kind != Instr::Timer) || !instr.expr1 ||
            instr.expr1->kind != Expr::Number)
            continue;
        for (const auto& [id, line] : c.onTimerIds)
            if (instr.expr1->number == id)
                c.rt.warnings.push_back(lineMessage(instr.line, std::string(instr.kind == Instr::Timer ? "TIMER" : "CALLBACK") +
                                                                    " id " + std::to_string(id) +
                                                                    " is also the id of the ON TIMER of line " +
                                                                    std::to_string(line) + ", which it fires too"));
    }
}

// The script's own TIMESTEP variable caps the analogue step; a NODE of that
// name does not.
int32_t timestepVariable(const Runtime& rt) {
    const auto it = rt.names.find("TIMESTEP");
    if (it == rt.names.end()) return -1;
    const Variable& v = rt.variables[it->second];
    return !v.builtin && v.cls != VarClass::Node ? it->second : -1;
}

// The variables whose cells are script state, saved and restored around
// analogue evaluations.
std::vector<int32_t> storedVariables(const Runtime& rt) {
    std::vector<int32_t> stored;
    for (int32_t i = 0; i < static_cast<int32_t>(rt.variables.size()); ++i)
        if (isStoredClass(rt.variables[i].cls)) stored.push_back(i);
    return stored;
}

}  // namespace

bool Compiler::compile(const std::string& text, std::string& outMessage) {
    predefineNames(rt);
    if (!Lexer::tokenize(text, tokens, outMessage)) return false;
    cursor = 0;
    if (!parseBlock({}) || !assignControlBusPins(*this) || !resolveGotos(*this) || !checkAnalogueWaits(*this)) {
        outMessage = message.empty() ? lineMessage(current().line, "syntax error") : message;
        return false;
    }
    warnSharedTimerIds(*this);
    rt.timestepVar = timestepVariable(rt);
    rt.storedVariables = storedVariables(rt);
    if (rt.pinNames.empty() && rt.nodeNames.empty()) {
        outMessage = lineMessage(1, "the script declares no PIN or NODE");
        return false;
    }
    return true;
}

bool Engine::compile(const std::string& text, std::string& message) {
    runtime_ = std::make_unique<Runtime>();
    message.clear();
    // The token vector lives in the Compiler and goes with it.
    Compiler compiler(*runtime_);
    return compiler.compile(text, message);
}

}  // namespace velmo
