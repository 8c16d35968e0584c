#include <memory>
#include <vector>

#include "interpreter/quick_kinds.h"
#include "interpreter/quick_statements.h"

namespace velmo {

namespace {

// A jump to a test of two cells or a cell and a number, as WEND and BREAK
// often are, runs the test itself: one dispatch for the two statements.
void fuseJumpsToTests(std::vector<QuickStatement>& quick) {
    for (QuickStatement& q : quick) {
        if (q.kind != QuickStatement::Jump) continue;
        const QuickStatement& test = quick[q.jumpTo];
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

// The blocks of the statement count: a block begins where a jump lands and
// after each end of a block; it runs to the next end of a block.
void countBlocks(Program& program) {
    std::vector<QuickStatement>& quick = program.quick;
    std::vector<bool> begins(quick.size(), false);
    begins[0] = true;
    for (size_t i = 0; i < quick.size(); ++i) {
        const QuickStatement& q = quick[i];
        if (endsBlock(q.kind) && i + 1 < quick.size()) begins[i + 1] = true;
        if (jumps(q.kind)) begins[q.jumpTo] = true;
    }
    for (const std::unique_ptr<CaseTable>& table : program.caseTables) {
        for (int32_t target : table->targets) begins[target] = true;
        for (int32_t target : table->dense) begins[target] = true;
        begins[table->otherwise] = true;
    }
    int32_t after = 0;
    for (size_t i = quick.size(); i-- > 0;) {
        QuickStatement& q = quick[i];
        q.after = endsBlock(q.kind) ? 0 : after;
        after = q.after + q.first;
        q.weight = begins[i] ? after : 0;
    }
}

}  // namespace

// Program::quick holds each statement's quick statements from where
// Program::quickEntry says, their jumps naming statements: counts them,
// ends them with the Leave and makes the jumps the loop's.
void finishQuickStatements(Program& program) {
    const auto size = static_cast<int32_t>(program.code.size());
    program.quickEntry[size] = static_cast<int32_t>(program.quick.size());
    for (int32_t k = 0; k < size; ++k) {
        for (int32_t i = program.quickEntry[k]; i < program.quickEntry[k + 1]; ++i) {
            program.quick[i].instr = k;
            program.quick[i].first = i == program.quickEntry[k] ? 1 : 0;
        }
    }
    QuickStatement leave;
    leave.kind = QuickStatement::Leave;
    leave.instr = size;
    leave.first = 0;
    program.quick.push_back(leave);
    // Jumps name statements until here; from now on where their quick
    // statements start. A target outside the program ends the run, as the
    // end of the program does.
    const auto entry = [&](int32_t k) { return program.quickEntry[k >= 0 && k <= size ? k : size]; };
    for (QuickStatement& q : program.quick)
        if (jumps(q.kind)) q.jumpTo = entry(q.jumpTo);
    for (const std::unique_ptr<CaseTable>& table : program.caseTables) {
        for (int32_t& target : table->targets) target = entry(target);
        for (int32_t& target : table->dense) target = entry(target);
        table->otherwise = entry(table->otherwise);
    }
    fuseJumpsToTests(program.quick);
    countBlocks(program);
    // The loop jumps by the distance in bytes from the quick statement it
    // is at; each SWITCH has a table of its own.
    const auto distance = [](int32_t to, size_t from) {
        return (to - static_cast<int32_t>(from)) * static_cast<int32_t>(sizeof(QuickStatement));
    };
    for (size_t i = 0; i < program.quick.size(); ++i) {
        QuickStatement& q = program.quick[i];
        if (jumps(q.kind)) q.jumpTo = distance(q.jumpTo, i);
        if (q.fusedJump) q.via = distance(q.via, i);
        if (q.kind != QuickStatement::Switch) continue;
        CaseTable& table = *program.caseTables[q.op];
        for (int32_t& target : table.targets) target = distance(target, i);
        for (int32_t& target : table.dense) target = distance(target, i);
        table.otherwise = distance(table.otherwise, i);
        q.cases = &table;
    }
}

void layOutQuickStatements(Program& program, std::vector<QuickCode> forms) {
    program.quick.clear();
    program.quickEntry.assign(program.code.size() + 1, 0);
    for (size_t k = 0; k < forms.size(); ++k) {
        program.quickEntry[k] = static_cast<int32_t>(program.quick.size());
        program.quick.insert(program.quick.end(), forms[k].begin(), forms[k].end());
    }
    finishQuickStatements(program);
}

}  // namespace velmo
