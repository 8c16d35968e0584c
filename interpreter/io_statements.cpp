#include <string>
#include <string_view>

#include "interpreter/assign.h"
#include "interpreter/evaluate.h"
#include "interpreter/interpreter.h"
#include "interpreter/run_limits.h"
#include "interpreter/statements.h"
#include "interpreter/system_values.h"
#include "interpreter/value_fill.h"
#include "program/numeric.h"

namespace velmo {

namespace {

bool printLineTooLong(Runtime& rt, const Instr& s) {
    return reportError(rt, s.line, "PRINT line longer than " + std::to_string(kMaxStringLength) + " characters");
}

}  // namespace

bool printText(Runtime& rt, const Instr& s, std::string& text, std::string_view item) {
    // The open line may not outgrow the string limit either.
    if (rt.script.printLine.size() + text.size() + item.size() > kMaxStringLength) return printLineTooLong(rt, s);
    if (!chargeWork(rt, item.size(), s.line)) return false;
    text += item;
    return true;
}

bool endPrint(Runtime& rt, const Instr& s, std::string& text) {
    if (rt.script.printLine.size() + text.size() > kMaxStringLength) return printLineTooLong(rt, s);
    rt.script.printLine += text;
    text.clear();
    const size_t count = s.items.size();
    const bool lineOpen = count > 0 && count <= s.separators.size() && s.separators[count - 1] != 0;
    if (lineOpen) return true;
    rt.effects->logLine(std::move(rt.script.printLine));
    rt.script.printLine.clear();
    return true;
}

// PRINT items: ',' puts one space between items, ';' nothing; a trailing
// separator leaves the line open for the next PRINT. A failing item prints
// nothing of the statement.
bool runPrint(Runtime& rt, const Instr& s) {
    std::string text;
    Value scratch;
    for (size_t i = 0; i < s.items.size(); ++i) {
        const Value* item = evaluateRef(rt, *s.items[i], scratch);
        if (item == nullptr || !printValue(rt, s, text, *item)) return false;
        if (s.spacedAfter(i)) text += ' ';
    }
    return endPrint(rt, s, text);
}

// READ targets: the next DATA item is evaluated now and assigned; DATA
// REPEAT wraps around to the first item.
bool runRead(Runtime& rt, const Instr& s) {
    Value value;
    for (const ExprPtr& target : s.items) {
        const auto items = static_cast<int32_t>(rt.program.dataItems.size());
        if (rt.script.dataPointer < 0 || rt.script.dataPointer >= items) {
            if (!rt.program.dataRepeat || items == 0) return reportError(rt, s.line, "READ past the end of the DATA");
            rt.script.dataPointer = 0;
        }
        const Expr& item = *rt.program.dataItems[rt.script.dataPointer];
        ++rt.script.dataPointer;
        if (!evaluate(rt, item, value)) return false;
        if (!assign(rt, *target, nullptr, &value, Timing{}, s.line)) return false;
    }
    return true;
}

namespace {

// One character onto the UART's transmit queue, which holds at most
// kMaxUartQueue characters ahead of the line; each costs a statement of
// work, as its frame becomes several delayed drives.
bool sendCharacter(Runtime& rt, int32_t c, int32_t line) {
    if (rt.effects->queuedCharacters() >= static_cast<double>(kMaxUartQueue))
        return reportError(rt, line, "UART transmit queue full (" + std::to_string(kMaxUartQueue) +
                                         " characters wait to be sent)");
    if (!chargeWork(rt, kWorkPerStatement, line)) return false;
    rt.effects->sendCharacter(c);
    return true;
}

}  // namespace

// SEND items: strings byte by byte, numbers as one character of the
// UART's data width.
bool runSend(Runtime& rt, const Instr& s) {
    if (!rt.program.uart.declared) return reportError(rt, s.line, "SEND needs a UART block (UART TX, RX BAUD ...)");
    const int64_t mask = rt.program.uart.bits >= 32 ? -1 : (int64_t{1} << std::max(rt.program.uart.bits, 0)) - 1;
    Value scratch;
    for (const ExprPtr& node : s.items) {
        const Value* item = evaluateRef(rt, *node, scratch);
        if (item == nullptr) return false;
        if (item->isString) {
            for (const char c : item->text)
                if (!sendCharacter(rt, static_cast<unsigned char>(c), s.line)) return false;
        } else if (!sendCharacter(rt, static_cast<int32_t>(toInt32(item->number) & mask), s.line)) {
            return false;
        }
    }
    return true;
}

bool runSeed(Runtime& rt, const Instr& s, const Instruction& q) {
    if (q.computed != 0) {
        rt.script.randomSeed = seedFor(numberAt(rt.cells.data(), q.left));
        return true;
    }
    Value scratch;
    const Value* x = evaluateRef(rt, *s.expr1, scratch);
    if (x == nullptr) return false;
    rt.script.randomSeed = seedFor(x->number);
    return true;
}

void runAbort(Runtime& rt, const Instr& s, const Instruction& q) {
    Value message;
    if (q.computed != 0)
        setNumber(message, numberAt(rt.cells.data(), q.left));
    else if (!evaluate(rt, *s.expr1, message))
        return;
    reportError(rt, s.line, "ABORT " + printableText(valueText(message)));
}

}  // namespace velmo
