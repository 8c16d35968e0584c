#include <memory>
#include <vector>

#include "lowering/layout.h"
#include "lowering/lowering.h"
#include "lowering/operator_forms.h"

namespace velmo {

namespace {

// A jump to a test of two cells or a cell and a number, as WEND and BREAK
// often are, runs the test itself: one dispatch for the two statements.
void fuseJumpsToTests(std::vector<Instruction>& code) {
    for (Instruction& q : code) {
        if (q.kind != Instruction::Jump) continue;
        const Instruction& test = code[q.jumpTo];
        if (!isTest(test.kind) || test.first != 1) continue;
        const int32_t via = q.jumpTo;
        const int32_t instr = q.instr;
        const uint8_t first = q.first;
        q = test;
        q.kind = offset(test.kind, kLoopForm);
        q.via = via;
        q.instr = instr;
        q.first = first;
        q.fusedJump = 1;
    }
}

// An operation on the value the instruction before it made, within a
// statement or from one statement to the next, takes it as the loop still
// holds it when it comes straight from there (the Previous forms); reached
// otherwise, the same opcodes read the cell the value is in.
void handValuesOn(std::vector<Instruction>& code) {
    for (size_t i = 1; i < code.size(); ++i) {
        Instruction::Opcode form = Instruction::Leave;
        if (!handsValueOn(code[i - 1].kind) || !previousForm(code[i], code[i - 1].target, form)) continue;
        code[i].kind = form;
        code[i - 1].handsOn = true;
    }
}

// X * K and the sum or difference the next instruction of the statement
// makes of it with a cell (S + X * K) run as one instruction; the second
// stays where it is, for nothing but the count of instructions.
void fuseProducts(std::vector<Instruction>& code) {
    for (size_t i = 1; i < code.size(); ++i) {
        Instruction& product = code[i - 1];
        const Instruction& next = code[i];
        if (product.kind != Instruction::StoreMulConstant || next.first != 0 || next.right != product.target) continue;
        if (next.kind == Instruction::StoreAddCellPrevious) product.kind = Instruction::AddProduct;
        if (next.kind == Instruction::StoreSubCellPrevious) product.kind = Instruction::SubProduct;
    }
}

// The blocks of the statement count: a block begins where a jump lands and
// after each end of a block; it runs to the next end of a block.
void countBlocks(Program& program) {
    std::vector<Instruction>& code = program.instructions;
    std::vector<bool> begins(code.size(), false);
    begins[0] = true;
    for (size_t i = 0; i < code.size(); ++i) {
        const Instruction& q = code[i];
        if (endsStraightLine(q.kind) && i + 1 < code.size()) begins[i + 1] = true;
        if (jumps(q.kind)) begins[q.jumpTo] = true;
    }
    for (const std::unique_ptr<CaseTable>& table : program.caseTables) {
        for (int32_t target : table->targets) begins[target] = true;
        for (int32_t target : table->dense) begins[target] = true;
        begins[table->otherwise] = true;
    }
    int32_t after = 0;
    for (size_t i = code.size(); i-- > 0;) {
        Instruction& q = code[i];
        q.after = endsStraightLine(q.kind) ? 0 : after;
        after = q.after + q.first;
        q.weight = begins[i] ? after : 0;
    }
}

}  // namespace

void closeStatements(Program& program) {
    const auto size = static_cast<int32_t>(program.code.size());
    program.statementStart[size] = static_cast<int32_t>(program.instructions.size());
    for (int32_t k = 0; k < size; ++k) {
        for (int32_t i = program.statementStart[k]; i < program.statementStart[k + 1]; ++i) {
            program.instructions[i].instr = k;
            program.instructions[i].first = i == program.statementStart[k] ? 1 : 0;
        }
    }
    Instruction leave;
    leave.kind = Instruction::Leave;
    leave.instr = size;
    leave.first = 0;
    program.instructions.push_back(leave);
}

void linkInstructions(Program& program) {
    const auto size = static_cast<int32_t>(program.code.size());
    // Jumps name statements until here; from now on where their
    // statements start. A target outside the program ends the run, as the
    // end of the program does.
    const auto entry = [&](int32_t k) { return program.statementStart[k >= 0 && k <= size ? k : size]; };
    for (Instruction& q : program.instructions) {
        if (!jumps(q.kind)) continue;
        q.jumpTo = q.localJump ? program.statementStart[q.instr] + q.jumpTo : entry(q.jumpTo);
    }
    for (const std::unique_ptr<CaseTable>& table : program.caseTables) {
        for (int32_t& target : table->targets) target = entry(target);
        for (int32_t& target : table->dense) target = entry(target);
        table->otherwise = entry(table->otherwise);
    }
    fuseJumpsToTests(program.instructions);
    handValuesOn(program.instructions);
    fuseProducts(program.instructions);
    countBlocks(program);
    // The loop jumps by the distance in bytes from the instruction it
    // is at; each SWITCH has a table of its own.
    const auto distance = [](int32_t to, size_t from) {
        return (to - static_cast<int32_t>(from)) * static_cast<int32_t>(sizeof(Instruction));
    };
    for (size_t i = 0; i < program.instructions.size(); ++i) {
        Instruction& q = program.instructions[i];
        q.at = static_cast<int32_t>(i);
        if (jumps(q.kind)) q.jumpTo = distance(q.jumpTo, i);
        if (q.fusedJump) q.via = distance(q.via, i);
        if (q.kind != Instruction::Switch) continue;
        CaseTable& table = *program.caseTables[q.op];
        for (int32_t& target : table.targets) target = distance(target, i);
        for (int32_t& target : table.dense) target = distance(target, i);
        table.otherwise = distance(table.otherwise, i);
        q.cases = &table;
    }
}

void layOutInstructions(Program& program, std::vector<StatementCode> forms) {
    program.instructions.clear();
    program.statementStart.assign(program.code.size() + 1, 0);
    for (size_t k = 0; k < forms.size(); ++k) {
        program.statementStart[k] = static_cast<int32_t>(program.instructions.size());
        program.instructions.insert(program.instructions.end(), forms[k].begin(), forms[k].end());
    }
    closeStatements(program);
    linkInstructions(program);
}

}  // namespace velmo
