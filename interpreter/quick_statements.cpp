#include "interpreter/quick_statements.h"

#include "interpreter/numeric_code.h"

namespace velmo {

namespace {

// Makes `q` a Test##op or Store##op of the pair `code` when it is one.
bool takePair(const NumericCode& code, bool test, QuickStatement& q) {
    switch (code.pairKind) {
#define VELMO_QUICK_PAIR(name, expression)                                      \
    case NumericStep::name##Constant:                                           \
    case NumericStep::name##Cell:                                               \
        q.kind = test ? QuickStatement::Test##name : QuickStatement::Store##name; \
        break;
        VELMO_DOUBLE_OPERATORS(VELMO_QUICK_PAIR)
#undef VELMO_QUICK_PAIR
    default: return false;
    }
    const NumericStep& op = *code.pairRight;
    q.left = code.pairLeft;
    q.right = op.cell != nullptr ? op.cell : &op.number;  // a Cell operand, else a Constant
    return true;
}

QuickStatement quickForm(const Instr& s) {
    QuickStatement q;
    q.jumpTo = s.jumpTo;
    switch (s.kind) {
    case Instr::Jump: q.kind = QuickStatement::Jump; break;
    case Instr::JumpIfFalse:
        if (const NumericCode* code = s.expr1->numericCode.get()) {
            if (!takePair(*code, true, q)) {
                q.kind = QuickStatement::TestCode;
                q.code = code;
            }
        }
        break;
    case Instr::Assign:
        if (s.timing != 0) break;
        if (s.numericCode) {
            q.kind = QuickStatement::ElementStore;
            q.code = s.numericCode.get();
        } else if (const NumericCode* code = s.expr1->numericCode.get(); code != nullptr && code->storeVar >= 0) {
            if (!takePair(*code, false, q)) {
                q.kind = QuickStatement::StoreCode;
                q.code = code;
            }
            q.var = code->storeVar;
            q.truncates = code->storeTruncates;
        }
        break;
    default: break;
    }
    return q;
}

}  // namespace

void prepareQuickStatements(Runtime& rt) {
    rt.quick.clear();
    rt.quick.reserve(rt.code.size());
    for (const Instr& s : rt.code) rt.quick.push_back(quickForm(s));
}

}  // namespace velmo
