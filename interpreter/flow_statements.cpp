#include <algorithm>

#include "interpreter/assign.h"
#include "interpreter/evaluate.h"
#include "interpreter/interpreter.h"
#include "interpreter/rounding.h"
#include "interpreter/statements.h"
#include "program/numeric.h"

namespace velmo {

int64_t currentEvent(const Runtime& rt) {
    return rt.evtIdVar >= 0 ? toInt64(rt.variables[rt.evtIdVar].cells[0].number) : 0;
}

// ON BOOT / ON EVENT [id] / ON TIMER: fall into the handler when its id is
// the current event; a handler for any event skips analogue timepoints.
bool runOnEvent(Runtime& rt, const Instr& s) {
    int64_t wanted = 0;
    if (s.hasConstId) {
        wanted = s.constId;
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

// NEXT: step the loop variable, then loop while it has not passed the
// limit. The body has already run once: FOR tests only here.
bool runForNext(Runtime& rt, const Instr& s) {
    double end = 0;
    if (!numberOf(rt, *s.expr1, end)) return false;
    double by = 1;
    if (s.expr2 && !numberOf(rt, *s.expr2, by)) return false;
    if (by == 0) return reportError(rt, s.line, "FOR STEP is zero");
    // The loop variable is a scalar INT or FLOAT.
    const int32_t var = s.target->var;
    const double stepped = by + rt.variables[var].cells[0].number;
    rt.writeNumber(var, 0, rt.variables[var].cls == VarClass::Int ? truncate(stepped) : stepped);
    const double x = rt.variables[var].cells[0].number;
    if (by > 0 ? x <= end : x >= end) rt.pc = s.jumpTo;
    return true;
}

bool operandsEqual(const Operand& a, const Operand& b) {
    if (a.value == nullptr && b.value == nullptr) return a.number == b.number;
    return valuesEqual(a.value != nullptr ? *a.value : Value::ofNumber(a.number),
                       b.value != nullptr ? *b.value : Value::ofNumber(b.number));
}

// SWITCH: the first CASE value equal to the selector wins; later CASE
// values are not evaluated.
bool runSwitch(Runtime& rt, const Instr& s) {
    Value selectorScratch;
    Operand selector;
    if (!evaluateOperand(rt, *s.expr1, selector, selectorScratch)) return false;
    int32_t target = s.defaultTarget >= 0 ? s.defaultTarget : s.jumpTo;
    Value caseScratch;
    for (size_t i = 0; i < s.items.size(); ++i) {
        Operand candidate;
        if (!evaluateOperand(rt, *s.items[i], candidate, caseScratch)) return false;
        if (operandsEqual(selector, candidate)) {
            target = s.caseTargets[i];
            break;
        }
    }
    rt.pc = target;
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
