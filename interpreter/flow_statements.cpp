#include <algorithm>

#include "interpreter/assign.h"
#include "interpreter/evaluate.h"
#include "interpreter/interpreter.h"
#include "interpreter/run_limits.h"
#include "interpreter/statements.h"
#include "program/numeric.h"
#include "program/rounding.h"

namespace velmo {

int64_t currentEvent(const Runtime& rt) {
    return rt.program.evtIdVar >= 0 ? toInt64(rt.cells[rt.program.cellOf(rt.program.evtIdVar)].number) : 0;
}

// NEXT: step the loop variable (a scalar INT or FLOAT), then loop while it
// has not passed the limit. The body has already run once: FOR tests only
// here.
bool runNext(Runtime& rt, const Instr& s, const Instruction& q, bool& jumps) {
    double end = 0;
    if (!numberArgument(rt, q, 0, *s.expr1, end)) return false;
    double by = 1;
    if (s.expr2 && !numberArgument(rt, q, 1, *s.expr2, by)) return false;
    if (by == 0) return reportError(rt, s.line, "FOR STEP is zero");
    const int32_t var = s.target->var;
    const int32_t cell = rt.program.cellOf(var);
    const double stepped = by + rt.cells[cell].number;
    rt.writePlainNumberAt(cell, s.stepTruncates && rt.program.variables[var].cls == VarClass::Int ? truncate(stepped) : stepped);
    const double x = rt.cells[cell].number;
    jumps = by > 0 ? x <= end : x >= end;
    return true;
}

// ON BOOT / ON EVENT [id] / ON TIMER: fall into the handler when its id is
// the current event; a handler for any event skips analogue timepoints.
bool runOnEvent(Runtime& rt, const Instr& s, const Instruction& q) {
    int64_t wanted = 0;
    if (s.hasConstId) {
        wanted = s.constId;
    } else if (q.computed != 0) {
        wanted = toInt64(numberAt(rt.cells.data(), q.left));
    } else if (s.expr1) {
        Value scratch;
        const Value* id = evaluateRef(rt, *s.expr1, scratch);
        if (id == nullptr) return false;
        wanted = toInt64(id->number);
    }
    const int64_t current = currentEvent(rt);
    const bool matches = wanted != 0 ? current == wanted : current != EventIds::Timepoint;
    if (!matches) rt.pc = s.jumpTo;
    return true;
}

bool valuesOfOperandsEqual(const Operand& a, const Operand& b) {
    return valuesEqual(a.value != nullptr ? *a.value : Value::ofNumber(a.number),
                       b.value != nullptr ? *b.value : Value::ofNumber(b.number));
}

inline bool operandsEqual(const Operand& a, const Operand& b) {
    if (a.value == nullptr && b.value == nullptr) return a.number == b.number;
    return valuesOfOperandsEqual(a, b);
}

// SWITCH: the first CASE value equal to the selector wins; later CASE
// values are not evaluated.
// The CASE values from `from` on, compared as values.
bool finishSwitch(Runtime& rt, const Instr& s, const Operand& selector, size_t from) {
    Value caseScratch;
    for (size_t i = from; i < s.items.size(); ++i) {
        Operand candidate;
        if (!evaluateOperand(rt, *s.items[i], candidate, caseScratch)) return false;
        // Comparing texts costs their characters.
        if (selector.value != nullptr && candidate.value != nullptr && selector.value->isString &&
            candidate.value->isString &&
            !chargeWork(rt, std::min(selector.value->text.size(), candidate.value->text.size()), s.line))
            return false;
        if (operandsEqual(selector, candidate)) {
            rt.pc = s.caseTargets[i];
            return true;
        }
    }
    rt.pc = s.defaultTarget >= 0 ? s.defaultTarget : s.jumpTo;
    return true;
}

bool runSwitch(Runtime& rt, const Instr& s, const Instruction& q) {
    NumberResult number;
    if (q.computed != 0) {
        number = {numberAt(rt.cells.data(), q.left), true};
    } else if (!evaluatePlainNumber(rt, *s.expr1, number)) {
        Value selectorScratch;
        Operand selector;
        if (!evaluateOperand(rt, *s.expr1, selector, selectorScratch)) return false;
        return finishSwitch(rt, s, selector, 0);
    }
    // A numeric selector: numeric CASE values compare without Values.
    if (!number.ok) return false;
    const double selector = number.value;
    for (size_t i = 0; i < s.items.size(); ++i) {
        if (!evaluatePlainNumber(rt, *s.items[i], number)) return finishSwitch(rt, s, Operand{selector, nullptr}, i);
        if (!number.ok) return false;
        if (number.value == selector) {
            rt.pc = s.caseTargets[i];
            return true;
        }
    }
    rt.pc = s.defaultTarget >= 0 ? s.defaultTarget : s.jumpTo;
    return true;
}

// MAP ON: at boot, branch by the text of a part property; at every other
// event the whole block is skipped.
void runMapOn(Runtime& rt, const Instr& s) {
    if (currentEvent(rt) != EventIds::Boot) {
        rt.pc = s.jumpTo;
        return;
    }
    std::string text;
    rt.host->getProperty(s.propertyName, text);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c); });
    const auto found = std::find(s.caseTexts.begin(), s.caseTexts.end(), text);
    if (found != s.caseTexts.end())
        rt.pc = s.caseTargets[found - s.caseTexts.begin()];
    else
        rt.pc = s.defaultTarget >= 0 ? s.defaultTarget : s.jumpTo;
}

}  // namespace velmo
