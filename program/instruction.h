// The statement loop's instruction set. Each statement is lowered into one
// or more instructions in a row; the program ends in a Leave. Operands are
// cells (named by their offset in the run state's cells, so that one
// program serves every part that runs it), written numbers and partial
// results, which live in cells of their own after the variables'
// (Program::firstTemporary). Jumps are relative.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "program/value.h"

namespace velmo {

struct Expr;         // program/expr.h

// The binary operators that are one double operation, a op b: the
// instructions take them in line.
#define VELMO_DOUBLE_OPERATORS(X)                                                    \
    X(Add, a + b) X(Sub, a - b) X(Mul, a * b) X(Less, a < b) X(LessEqual, a <= b)  \
    X(Greater, a > b) X(GreaterEqual, a >= b) X(Equal, a == b) X(NotEqual, a != b)

// What the loop and the layout need to know of an opcode.
enum OpcodeFlag : uint8_t {
    kJumps = 1,        // `jumpTo` names where the loop may go on: a straight line ends
    kEndsLine = 2,     // the loop may go on other than to the next instruction
    kMayFail = 4,      // may end the run with an error
    kChargesWork = 8,  // charges bulk work, which is checked against the exact statement count
    kWalksTree = 16,   // evaluates expressions by walking their trees
    // A statement run by a function of its own from its Instr `instr`: the
    // loop goes on at the statement the function leaves in the run state.
    kStatement = kEndsLine | kMayFail | kChargesWork,
};

// The instruction set: OPCODE(name, operands, flags, what it does). The
// operands are the fields of Instruction the opcode reads; `number` is the
// written operand, `jumpTo` the jump, `instr` the statement an opcode runs
// by the function of its kind (its jumpTo names statements) and
// `computed` which of that statement's numbers are in cells already.
#define VELMO_OPCODES(OPCODE, FAMILY)                                                                                     \
    OPCODE(Jump, "jumpTo", kJumps, "continue at jumpTo")                                                                 \
    OPCODE(Leave, "", kEndsLine, "the end of the program: the run ends")                                                 \
    OPCODE(If, "instr", kStatement | kWalksTree, "IF, WHILE on any value: to statement jumpTo unless the condition holds") \
    OPCODE(NextAny, "instr computed left right", kStatement | kWalksTree, "NEXT with a limit or step to evaluate: step, loop to statement jumpTo") \
    OPCODE(End, "instr", kEndsLine, "END, STOP: the run ends, the next statement its place")                          \
    OPCODE(Assign, "instr computed left right third", kStatement | kWalksTree, "target = value of any class, with or without AFTER/AT")            \
    OPCODE(OnEvent, "instr computed left", kStatement | kWalksTree, "handler head: fall in when the event matches, else skip it")    \
    OPCODE(Callback, "instr computed left right third", kStatement | kWalksTree, "CALLBACK [id] AFTER/AT t [EVERY p]: ask for a callback")         \
    OPCODE(Timer, "instr computed left", kStatement | kWalksTree, "TIMER [id] AFTER/AT t [EVERY p]: Callback unless the id is armed")  \
    OPCODE(Print, "instr", kStatement | kWalksTree, "PRINT items: onto the open line, logged unless it stays open")      \
    OPCODE(Wait, "instr computed left", kStatement | kWalksTree, "WAIT [event]: the run stops here until the event")                  \
    OPCODE(Sleep, "instr computed left right", kStatement | kWalksTree, "SLEEP [event] FOR/UNTIL t: the run stops until a wake-up callback") \
    OPCODE(Read, "instr", kStatement | kWalksTree, "READ targets: the next DATA items into them")                       \
    OPCODE(Restore, "instr", kEndsLine, "RESTORE: the next READ takes the first DATA item")                            \
    OPCODE(Seed, "instr computed left", kStatement | kWalksTree, "SEED x: the random numbers start again from x")                     \
    OPCODE(Abort, "instr computed left", kStatement | kWalksTree, "ABORT x: the run fails with the text of x")                        \
    OPCODE(SwitchValue, "instr computed left", kStatement | kWalksTree, "SWITCH comparing values: to the statement of the first CASE equal") \
    OPCODE(MapOn, "instr", kEndsLine, "MAP ON property: at boot to the CASE of the property's text, else past the block") \
    OPCODE(Send, "instr", kStatement | kWalksTree, "SEND items: onto the UART's transmit queue")                        \
    OPCODE(PrintNumber, "target right|number op", 0, "PRINT item: a number's text onto cell target's text") \
    OPCODE(PrintText, "target left|leftText expr op", kMayFail | kChargesWork, "PRINT item: a text onto cell target's") \
    OPCODE(PrintValue, "target expr op", kMayFail | kChargesWork | kWalksTree, "PRINT item: expr's value onto cell target's text") \
    OPCODE(PrintLine, "target instr", kMayFail, "PRINT: cell target's text onto the open line, logged unless it stays open") \
    OPCODE(Return, "left", kEndsLine, "the end of an expression's instructions: its value is cell left")                 \
    OPCODE(Next, "target by right jumpTo", kJumps, "NEXT: target += by, to jumpTo while within cell right")              \
    OPCODE(NextConstant, "target by number jumpTo", kJumps, "NEXT: target += by, to jumpTo while within number")         \
    OPCODE(NextUp, "target by right jumpTo", kJumps, "Next with by > 0 and nothing to truncate")                         \
    OPCODE(NextUpConstant, "target by number jumpTo", kJumps, "NextConstant with by > 0 and nothing to truncate")        \
    OPCODE(AppendText, "var expr", kMayFail | kChargesWork | kWalksTree, "S = S + X in place: var += the text of expr")  \
    OPCODE(Switch, "left cases", kEndsLine, "continue where the CASE table sends cell left's number")                    \
    OPCODE(PinCopy, "pin sourcePin", kMayFail | kChargesWork, "drive pin as pin sourcePin reads")                        \
    OPCODE(TestText, "left|leftText op right|rightText expr jumpTo", kJumps | kMayFail | kChargesWork, "to jumpTo unless texts compare by op") \
    OPCODE(AppendChar, "var right", kMayFail | kChargesWork, "S = S + CHR(X) in place: var += the character of right")   \
    OPCODE(Substring, "var left right|number countCell|count expr", kMayFail | kChargesWork, "var = SUBSTR(left, start[, count])") \
    OPCODE(StoreNumber, "target number", 0, "target = number, truncated already for an INT")                            \
    OPCODE(StoreVariable, "target right", 0, "target = right")                                                           \
    OPCODE(CheckIndex, "var left expr", kMayFail, "fail when the index in cell left lies outside var")                  \
    OPCODE(StoreAtIndex, "var target left right|number expr", kMayFail, "element left of var (at target) = value")      \
    OPCODE(ReadElement, "target var right left expr", kMayFail, "target = element left of var (at right)")              \
    OPCODE(Divide, "target left right expr", kMayFail, "target = left / right")                                          \
    OPCODE(DivideConstant, "target left number expr", kMayFail, "target = left / number")                                \
    OPCODE(DivideByCell, "target number right expr", kMayFail, "target = number / right")                                \
    OPCODE(Remainder, "target left divisor magic number", 0, "target = left % number, number whole, 1 <= |number| < 2^31") \
    OPCODE(Modulo, "target left right expr", kMayFail, "target = left % right on the integer views")                    \
    OPCODE(ModuloConstant, "target left number expr", kMayFail, "target = left % number on the integer views")          \
    OPCODE(IntegerOperator, "target op left right expr", kMayFail, "target = left op right on the integer views")       \
    OPCODE(BitAndConstant, "target left magic number", 0, "target = left & number, magic its integer view")             \
    OPCODE(Unary, "target op left", 0, "target = unary op of left")                                                      \
    OPCODE(Truth, "target left", 0, "target = 1 when left is not 0, else 0")                                             \
    OPCODE(AndJump, "target left jumpTo", kJumps, "left is 0: target = 0 and continue at jumpTo")                       \
    OPCODE(OrJump, "target left jumpTo", kJumps, "left is not 0: target = 1 and continue at jumpTo")                    \
    OPCODE(Length, "target left", 0, "target = LEN of the STRING scalar in cell left")                                   \
    OPCODE(Call, "target op left right third arguments", 0, "target = function op of the first `arguments` cells")     \
    OPCODE(Computed, "target var", 0, "target = the value of var's computed class (TIME, RANDOM, NODE ...)")            \
    OPCODE(Probe, "target expr", 0, "target = V() or I() of expr")                                                       \
    VELMO_DOUBLE_OPERATORS(FAMILY)                                                                                        \
    OPCODE(AddProduct, "target left number", 0, "StoreMulConstant, and the StoreAddCellPrevious after it at once")     \
    OPCODE(SubProduct, "target left number", 0, "StoreMulConstant, and the StoreSubCellPrevious after it at once")

// The opcodes of one double operator `name` (a op b), in this order (the
// lowering reaches a form as an offset from Test##name). "The value made
// before" is the one the instruction just before stored (and handed on,
// `handsOn`), which the loop still holds in a register: a chain of
// operations then does not wait for each store to be read back. The
// operand's cell names it too, so that these forms read it from there when
// they are reached otherwise.
#define VELMO_OPERATOR_OPCODES(OPCODE, name)                                                               \
    OPCODE(Test##name, "left right jumpTo", kJumps, "continue at jumpTo when left op right is 0")           \
    OPCODE(Test##name##Constant, "left number jumpTo", kJumps, "continue at jumpTo when left op number is 0") \
    OPCODE(Loop##name, "via left right jumpTo", kJumps, "a jump to the Test at via, run at once")           \
    OPCODE(Loop##name##Constant, "via left number jumpTo", kJumps, "a jump to the TestConstant at via")     \
    OPCODE(Store##name, "target left right", 0, "target = left op right")                                   \
    OPCODE(Store##name##Constant, "target left number", 0, "target = left op number")                      \
    OPCODE(Store##name##ConstantLeft, "target number right", 0, "target = number op right")                 \
    OPCODE(Store##name##Previous, "target right", 0, "target = the value the instruction before made op right") \
    OPCODE(Store##name##PreviousConstant, "target number", 0, "target = the value made before op number")   \
    OPCODE(Store##name##CellPrevious, "target left", 0, "target = left op the value made before")           \
    OPCODE(Test##name##Previous, "right jumpTo", kJumps, "to jumpTo when the value made before op right is 0") \
    OPCODE(Test##name##PreviousConstant, "number jumpTo", kJumps, "to jumpTo when the value made before op number is 0")

// SWITCH on a number whose CASE values are all written numbers: where each
// value leads (the first CASE of the value wins), found by one index into
// `dense` when the values are whole and close together, else by a binary
// search of `values`; `otherwise` when none matches.
struct CaseTable {
    std::vector<double> values;    // ascending, each once
    std::vector<int32_t> targets;  // parallel to `values`
    int32_t otherwise = -1;        // the DEFAULT body, else the statement after ENDSW
    double low = 0;                // dense: the target of whole number low + i is dense[i]
    double span = 0;               // dense.size(), as the range test takes it
    bool wholeSelector = false;    // the selector is always whole: no fraction to test for
    std::vector<int32_t> dense;

    int32_t target(double x) const {
        if (span > 0) {
            // NaN and values outside fail the range test; fractions the
            // whole-number test. A dense table is short: its index fits
            // an int32.
            const double offset = x - low;
            if (!(offset >= 0 && offset < span)) return otherwise;
            const auto i = static_cast<int32_t>(offset);
            return wholeSelector || static_cast<double>(i) == offset ? dense[i] : otherwise;
        }
        const auto at = std::lower_bound(values.begin(), values.end(), x);
        return at != values.end() && *at == x ? targets[at - values.begin()] : otherwise;
    }
};

struct Instruction {
    enum Opcode : uint8_t {
#define VELMO_OPCODE_ENUM(name, operands, flags, what) name,
#define VELMO_FAMILY_ENUM(name, expression) VELMO_OPERATOR_OPCODES(VELMO_OPCODE_ENUM, name)
        VELMO_OPCODES(VELMO_OPCODE_ENUM, VELMO_FAMILY_ENUM)
#undef VELMO_OPCODE_ENUM
#undef VELMO_FAMILY_ENUM
        OpcodeCount
    };

    // Not opcode 0: GCC fills a new Instruction of a non-zero opcode with a
    // few stores, but one of opcode 0 with a `rep stos`, which made the
    // lowering of every statement a quarter slower.
    Opcode kind = Leave;
    // A statement run by its function: bit k set when its expression k + 1
    // (expr1, expr2, expr3), a number, was computed before it into cell
    // left, right or third.
    uint8_t computed = 0;
    // The statement count (see the statement loop): `first` on the first of
    // a statement's instructions; `weight`, where a straight line begins,
    // the statements that begin in it; `after` the statements that begin
    // in its line after this one.
    uint8_t first = 1;
    bool handsOn = false;            // the next instruction, a Previous form, takes this one's value as made
    int32_t weight = 0;
    int32_t after = 0;
    bool truncates = false;          // the target is an INT and the value may not be whole
    bool rightIsNumber = false;      // the right operand is `number`, not cell `right`
    bool hasCount = false;           // Substring: the count is written
    bool countIsNumber = false;      // Substring: the count is `count`, not cell `countCell`
    bool wholeIndex = false;         // ReadElement, StoreAtIndex: the index is always whole
    uint8_t fusedJump = 0;           // Loop##op: 1, the test's statement
    bool localJump = false;          // jumpTo names an instruction of the statement, not a statement
    uint8_t arguments = 0;           // Call
    int32_t instr = 0;               // the statement, an index in Program::code
    int32_t at = 0;                  // its own index in Program::instructions, which coverage counts by
    // Where a jump goes: an index in Program::instructions, and once laid
    // out the distance in bytes from this instruction (as `via` and a
    // Switch's CaseTable targets).
    int32_t jumpTo = -1;
    int32_t via = -1;                // Loop##op: the Test##op the jump goes to
    // An instruction that may fail in the value of an element store: the
    // store is this many instructions on, and its index is checked first
    // when this one fails. 0 elsewhere.
    int32_t storeAfter = 0;
    int32_t var = -1;                // the variable the opcode names
    int32_t op = 0;                  // the comparison or unary operator (Op::...); Print*: the item's place
    int32_t pin = -1;
    int32_t sourcePin = -1;
    int32_t low = 0, high = 0;       // the array's bounds
    uint32_t divisor = 1;
    uint64_t magic = 0;              // remainderMagic(divisor)
    CellOffset target = 0;           // the cell stored into
    CellOffset left = 0;
    CellOffset right = 0;
    CellOffset third = 0;
    CellOffset countCell = 0;
    double number = 0;               // the written operand or limit
    double by = 1;                   // the step, never 0
    double count = 0;
    const Expr* expr = nullptr;      // the expression the opcode evaluates, or whose line an error quotes
    const CaseTable* cases = nullptr;         // one of Program::caseTables
    const std::string* leftText = nullptr;   // written, else cell `left`
    const std::string* rightText = nullptr;  // written, else cell `right`
};

namespace opcodes {

inline constexpr uint8_t kFlags[] = {
#define VELMO_OPCODE_FLAGS(name, operands, flags, what) static_cast<uint8_t>(flags),
#define VELMO_FAMILY_FLAGS(name, expression) VELMO_OPERATOR_OPCODES(VELMO_OPCODE_FLAGS, name)
    VELMO_OPCODES(VELMO_OPCODE_FLAGS, VELMO_FAMILY_FLAGS)
#undef VELMO_OPCODE_FLAGS
#undef VELMO_FAMILY_FLAGS
};
static_assert(std::size(kFlags) == Instruction::OpcodeCount);

inline constexpr const char* kNames[] = {
#define VELMO_OPCODE_NAME(name, operands, flags, what) #name,
#define VELMO_FAMILY_NAME(name, expression) VELMO_OPERATOR_OPCODES(VELMO_OPCODE_NAME, name)
    VELMO_OPCODES(VELMO_OPCODE_NAME, VELMO_FAMILY_NAME)
#undef VELMO_OPCODE_NAME
#undef VELMO_FAMILY_NAME
};

}  // namespace opcodes

// The opcode's name, as listings show it.
inline constexpr const char* opcodeName(Instruction::Opcode kind) { return opcodes::kNames[kind]; }

// Whether `jumpTo` of the opcode names an instruction.
inline constexpr bool jumps(Instruction::Opcode kind) { return (opcodes::kFlags[kind] & kJumps) != 0; }

// Whether the loop may go on from the opcode other than to the next
// instruction: the end of a straight line.
inline constexpr bool endsStraightLine(Instruction::Opcode kind) {
    return (opcodes::kFlags[kind] & (kJumps | kEndsLine)) != 0;
}

inline constexpr bool mayFail(Instruction::Opcode kind) { return (opcodes::kFlags[kind] & kMayFail) != 0; }

inline constexpr bool walksTree(Instruction::Opcode kind) { return (opcodes::kFlags[kind] & kWalksTree) != 0; }

inline constexpr bool chargesWork(Instruction::Opcode kind) { return (opcodes::kFlags[kind] & kChargesWork) != 0; }

}  // namespace velmo
