#include "interpreter/interpreter.h"

#include "interpreter/evaluate.h"
#include "interpreter/numeric_eval.h"
#include "interpreter/numeric_store.h"
#include "interpreter/statements.h"

namespace velmo {

int runProgram(Runtime& rt) {
    if (!rt.numericCodeReady) prepareNumericCode(rt);
    // A jump target outside the program ends the run like the end of the
    // program does; the unsigned view makes a negative one do the same.
    const auto size = static_cast<uint32_t>(rt.code.size());
    Value scratch;
    while (static_cast<uint32_t>(rt.pc) < size) {
        const Instr& s = rt.code[rt.pc];
        ++rt.pc;
        // The only guard against a script that never yields: the simulator
        // call it runs in would otherwise never return.
        if (rt.stepCount >= kMaxStatementsPerRun) {
            reportError(rt, s.line, "script ran too long without WAIT / SLEEP (endless loop?)");
            return -1;
        }
        ++rt.stepCount;
        bool ok = true;
        switch (s.kind) {
        case Instr::Assign:
            if (s.timing != 0 || !storeNumericExpression(rt, *s.target, *s.expr1, ok)) ok = runAssign(rt, s);
            break;
        case Instr::Jump: rt.pc = s.jumpTo; break;
        case Instr::JumpIfFalse: {
            if (s.expr1->numericCode) {
                const NumberResult condition = evaluateNumber(rt, *s.expr1);
                if (!condition.ok) return -1;
                if (condition.value == 0) rt.pc = s.jumpTo;
                break;
            }
            Operand condition;
            if (!evaluateOperand(rt, *s.expr1, condition, scratch)) return -1;
            if (condition.value != nullptr ? !isTrue(*condition.value) : condition.number == 0) rt.pc = s.jumpTo;
            break;
        }
        case Instr::OnEvent: ok = runOnEvent(rt, s); break;
        case Instr::ForNext: ok = runForNext(rt, s); break;
        case Instr::Callback:
        case Instr::Timer: ok = runSchedule(rt, s); break;
        case Instr::Print: ok = runPrint(rt, s); break;
        case Instr::End: return 0;
        case Instr::Wait: return runWait(rt, s) ? 1 : -1;
        case Instr::Sleep: return runSleep(rt, s) ? 1 : -1;
        case Instr::Read: ok = runRead(rt, s); break;
        case Instr::Restore: rt.dataPointer = 0; break;
        case Instr::Seed: ok = runSeed(rt, s); break;
        case Instr::Abort: runAbort(rt, s); return -1;
        case Instr::Switch: ok = runSwitch(rt, s); break;
        case Instr::MapOn: runMapOn(rt, s); break;
        case Instr::Send: ok = runSend(rt, s); break;
        default: break;
        }
        if (!ok) return -1;
    }
    return 0;
}

bool reportError(Runtime& rt, int32_t line, const std::string& message) {
    if (rt.errorText.empty()) rt.errorText = "line " + std::to_string(line) + ": " + message;
    return false;
}

}  // namespace velmo
