// The compile of a script: a fresh Program, the predefined names, the lexer, the
// statement parser over the whole script, and the checks that need the whole
// script (CONTROL bus pins, GOTO labels, WAIT/SLEEP with NODEs, TIMESTEP).
#include <memory>

#include "frontend/compiler.h"
#include "frontend/lexer.h"
#include "program/variable_table.h"
#include "velmo/host.h"
#include "frontend/compile.h"
#include "program/events.h"

namespace velmo {

namespace {

int32_t predefine(Program& program, const char* name, VarClass cls) {
    const int32_t index = createVariable(program, name, cls);
    program.variables[index].builtin = true;
    return index;
}

// The value of a predefined constant lives in the program: constants never
// change.
void predefineConstant(Program& program, const char* name, const Value& value) {
    Variable& var = program.variables[predefine(program, name, VarClass::Constant)];
    var.firstCell = static_cast<int32_t>(program.constants.size());
    program.constants.push_back(value);
}

Value number(double x, int32_t strength = -1) {
    Value v = Value::ofNumber(x);
    v.strength = strength;
    return v;
}

// An edge constant: a change from `from` to `to`.
Value edge(int32_t from, int32_t to) {
    Value v = Value::ofNumber(to);
    v.prevLevel = from;
    v.isEdge = true;
    return v;
}

// The predefined names, in the order they enter the variable table.
void predefineNames(Program& program) {
    predefineConstant(program, "TRUE", number(1));
    predefineConstant(program, "FALSE", number(0));
    predefineConstant(program, "ACTIVE", number(1));
    predefineConstant(program, "INACTIVE", number(0));
    predefineConstant(program, "T", number(1));
    predefineConstant(program, "F", number(0));
#define VELMO_PREDEFINE_EVENT(name, scriptName, id) predefineConstant(program, scriptName, number(id));
    VELMO_EVENT_IDS(VELMO_PREDEFINE_EVENT)
#undef VELMO_PREDEFINE_EVENT
    program.i2cRegVar = predefine(program, "I2CREG", VarClass::Int);
    program.i2cDataVar = predefine(program, "I2CDATA", VarClass::Int);
    program.i2cRwVar = predefine(program, "I2CRW", VarClass::Int);
    program.spiInVar = predefine(program, "SPIIN", VarClass::Int);
    program.spiOutVar = predefine(program, "SPIOUT", VarClass::Int);
    program.spiCountVar = predefine(program, "SPICOUNT", VarClass::Int);
    program.uartDataVar = predefine(program, "UARTDATA", VarClass::Int);
    predefineConstant(program, "PI", number(3.141592653589793));
    // The drive-strength constants: the level they drive, and their code.
#define VELMO_PREDEFINE_STRENGTH(name, code, constant)                                               \
    if (constant != nullptr)                                                                         \
        predefineConstant(program, constant, number(drivesHigh(DriveCode::name) ? 1 : 0, code));
    VELMO_DRIVE_CODES(VELMO_PREDEFINE_STRENGTH)
#undef VELMO_PREDEFINE_STRENGTH
    predefineConstant(program, "FF", edge(0, 0));
    predefineConstant(program, "FT", edge(0, 1));
    predefineConstant(program, "POSEDGE", edge(0, 1));
    predefineConstant(program, "TF", edge(1, 0));
    predefineConstant(program, "NEGEDGE", edge(1, 0));
    predefineConstant(program, "TT", edge(1, 1));
    program.evtIdVar = predefine(program, "EVTID", VarClass::EventId);
    predefine(program, "TIME", VarClass::Time);
    predefine(program, "REALTIME", VarClass::Time);
    predefine(program, "EVTTIME", VarClass::Time);
    predefine(program, "RANDOM", VarClass::Random);
    predefine(program, "TDSCALE", VarClass::TdScale);
    const char* dateFields[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "WEEKDAY"};
    for (int32_t sub = 0; sub < 7; ++sub)
        program.variables[predefine(program, dateFields[sub], VarClass::DateField)].sub = sub;
}

// The first CONTROL has 20 bus pins, the second and third 16 each.
constexpr int32_t kControlBusPins[] = {20, 16, 16};

// CTLA0..CTLA19, CTLB0..CTLB15, CTLC0..CTLC15 follow the script's own pins.
bool assignControlBusPins(Compiler& c) {
    Program& program = c.program;
    for (size_t n = 0; n < program.controls.size() && n < 3; ++n) {
        ControlRecord& record = program.controls[n];
        record.letter = static_cast<char>('A' + n);
        record.firstPin = static_cast<int32_t>(program.pinNames.size());
        record.pinCount = kControlBusPins[n];
        for (int32_t k = 0; k < record.pinCount; ++k) {
            const std::string name = std::string("CTL") + record.letter + std::to_string(k);
            for (const std::string& pin : program.pinNames) {
                if (pin != name) continue;
                const int32_t line = n < c.controlLines.size() ? c.controlLines[n] : c.current().line;
                return c.errorAt(line, CompileMessage::PinNameTakenByControl,
                                 "pin name " + name + " is used by the CONTROL buses; rename the pin");
            }
            program.pinNames.push_back(name);
        }
    }
    return true;
}

// A label may be used before it is defined, so GOTOs are bound at the end.
bool resolveGotos(Compiler& c) {
    for (const PendingGoto& ref : c.pendingGotos) {
        const auto label = c.labels.find(ref.label);
        if (label == c.labels.end()) {
            return c.errorAt(ref.line, CompileMessage::LabelNotFound, "label " + ref.label + " not found");
        }
        c.program.code[ref.statement].jumpTo = label->second;
    }
    return true;
}

// An analogue script runs from the top at every timepoint, so it cannot stop
// part-way in a WAIT or SLEEP.
bool checkAnalogueWaits(Compiler& c) {
    if (!c.program.hasNodes) return true;
    for (const Instr& instr : c.program.code) {
        if (instr.kind != Instr::Wait && instr.kind != Instr::Sleep) continue;
        return c.errorAt(instr.line, CompileMessage::WaitInAnalogueScript,
                         "WAIT / SLEEP cannot be used in a script with NODE pins "
                                     "(it runs at every analogue timepoint)");
    }
    return true;
}

// An ON TIMER without an id has one from the top of the id range. A
// CALLBACK or TIMER that names the same id constantly fires that block
// too: the ids are shared by design, but this is seldom what was meant.
void warnSharedTimerIds(Compiler& c) {
    for (const Instr& instr : c.program.code) {
        if ((instr.kind != Instr::Callback && instr.kind != Instr::Timer) || !instr.expr1 ||
            instr.expr1->kind != Expr::Number)
            continue;
        for (const auto& [id, line] : c.onTimerIds)
            if (instr.expr1->number == id)
                c.warnAt(instr.line, CompileMessage::SharedTimerId,
                         std::string(instr.kind == Instr::Timer ? "TIMER" : "CALLBACK") + " id " +
                             std::to_string(id) + " is also the id of the ON TIMER of line " + std::to_string(line) +
                             ", which it fires too");
    }
}

// The script's own TIMESTEP variable caps the analogue step; a NODE of that
// name does not.
int32_t timestepVariable(const Program& program) {
    const auto it = program.names.find("TIMESTEP");
    if (it == program.names.end()) return -1;
    const Variable& v = program.variables[it->second];
    return !v.builtin && v.cls != VarClass::Node ? it->second : -1;
}

// Places the cells of every stored variable one after another, the start
// cells of every part that runs the program. A POWER reads as 0 (the
// compiler refuses it as a value anyway).
void layOutCells(Program& program) {
    size_t cells = 0;
    for (const Variable& var : program.variables)
        if (isStoredClass(var.cls)) cells += static_cast<size_t>(var.cellCount());
    program.initialCells.reserve(cells);
    for (Variable& var : program.variables) {
        if (var.cls == VarClass::Power) {
            var.firstCell = static_cast<int32_t>(program.constants.size());
            program.constants.emplace_back();
            continue;
        }
        if (!isStoredClass(var.cls)) continue;
        var.firstCell = static_cast<int32_t>(program.initialCells.size());
        Value start;
        start.isString = var.cls == VarClass::String;
        program.initialCells.insert(program.initialCells.end(), static_cast<size_t>(var.cellCount()), start);
    }
}

}  // namespace

bool Compiler::compile(const std::string& text) {
    source = &text;
    predefineNames(program);
    Diagnostic lexical;
    // An outline keeps every token; the library's compile needs only those
    // near the cursor.
    if (outline == nullptr) {
        stream.readLines(text);
    } else if (!stream.readWhole(text, lexical)) {
        program.errors.push_back(std::move(lexical));
        return false;
    }
    cursor = 0;
    underCursor = &stream.at(0);
    // Most lines hold one statement; a quarter more leaves room for the
    // jumps of IF and the loops without growing the list.
    program.code.reserve(stream.statementLines() * 5 / 4);
    const bool parsed =
        parseBlock({}) && assignControlBusPins(*this) && resolveGotos(*this) && checkAnalogueWaits(*this);
    // A lexical error anywhere in the script is its error, whatever the
    // parser found before it.
    if (!stream.finish(lexical)) {
        program.warnings.clear();
        program.errors.assign(1, std::move(lexical));
        return false;
    }
    if (!parsed) {
        if (!failed()) error(CompileMessage::SyntaxError, "syntax error");
        return false;
    }
    warnSharedTimerIds(*this);
    program.timestepVar = timestepVariable(program);
    layOutCells(program);
    if (program.pinNames.empty() && program.nodeNames.empty())
        return errorAt(1, CompileMessage::NoPins, "the script declares no PIN or NODE");
    return true;
}

bool compileScript(const std::string& text, Program& program, CompileOutline* outline) {
    // The tokens live in the Compiler and go with it, unless the outline
    // takes them.
    Compiler compiler(program, outline);
    const bool compiled = compiler.compile(text);
    if (outline) {
        for (const PendingGoto& ref : compiler.pendingGotos) outline->gotos.emplace_back(ref.label, ref.line);
        outline->tokens = std::move(compiler.stream.whole());
    }
    return compiled;
}

}  // namespace velmo
