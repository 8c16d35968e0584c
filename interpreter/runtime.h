// The Runtime: the state the interpreter runs one part's program with. The
// program itself is shared and const; what the script does outside its
// cells goes through `effects`, which the part that owns this state
// implements.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/cell_journal.h"
#include "interpreter/script_effects.h"
#include "program/events.h"
#include "program/program.h"
#include "velmo/diagnostic.h"
#include "velmo/host.h"

namespace velmo {

// Where a program stands between simulator calls.
enum class RunState : int32_t {
    Idle = 0,      // runs from the top at the next event
    Waiting = 1,   // stopped in WAIT
    Sleeping = 2,  // stopped in SLEEP
};

// The script-visible state besides the variable cells that an analogue
// commit saves with the part's own (see CellJournal for the cells).
struct ScriptState {
    int32_t dataPointer = 0;                      // next DATA item
    uint32_t randomSeed = 1;                      // RANDOM state, 1..32768
    std::string printLine;                        // PRINT line not yet finished
};

// The script state of one part. The fields every event touches come first, so
// that an event of one part among thousands reads few cache lines.
struct Runtime {
    explicit Runtime(std::shared_ptr<const Program> compiled)
        : program(*compiled),
          cells(program.initialCells),
          shared(std::move(compiled)) {}
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    const Program& program;
    Host* host = nullptr;               // set by every facade operation; not owned
    ScriptEffects* effects = nullptr;   // the part running this state; not owned
    std::vector<Value> cells;           // the stored variables' cells (Variable::firstCell)
    RunState runState = RunState::Idle;
    int32_t pc = 0;                     // next statement; 0 = top
    int32_t stepCount = 0;              // statements in the current run
    CellJournal* journal = nullptr;     // cell writes are journalled here (analogue evaluations); not owned
    int64_t workUnits = 0;              // bulk work of the current run: cells and characters
    // The first error of the run, rendered into text only where it leaves
    // the engine; none in a run that has not failed, which costs a pointer.
    std::unique_ptr<Diagnostic> runError;
    int32_t waitFilter = 0;             // event a WAIT waits for, 0 any
    int32_t sleepFilter = 0;            // event that ends a SLEEP early / is delivered at its end
    int64_t bootTime = 0;               // wall clock at boot, seconds since 1970
    ScriptState script;                 // the state besides the cells as it stands
    // Coverage: per instruction, how often the statement count
    // charged a block from there (entered) and took back the rest of a
    // block after it (left); statementHits() makes each statement's runs
    // of them. Empty, as they are unless coverage is asked for, the runs
    // count nothing.
    struct InstructionCoverage {
        std::vector<uint64_t> entered, left;
    } coverage;

    std::shared_ptr<const Program> shared;   // keeps the program alive while this part runs it

    // The cell of element `cell` (0 = element `low`) of stored variable `var`.
    int32_t cellIndex(int32_t var, int32_t cell) const { return program.variables[var].firstCell + cell; }
    const Value& cellOf(const Variable& var, int32_t cell) const { return cells[var.firstCell + cell]; }
    // The value of a Constant or a Power.
    const Value& constantOf(const Variable& var) const { return program.constants[var.firstCell]; }

    // Every write of a variable cell at run time goes through here, so that
    // analogue evaluations can be undone.
    void writeCell(int32_t var, int32_t cell, const Value& v) {
        const int32_t index = cellIndex(var, cell);
        Value& slot = cells[index];
        if (journal != nullptr) [[unlikely]] journalCell(index, slot);
        slot = v;
    }
    // INT and FLOAT cells only ever hold plain numbers: a store sets the
    // number alone.
    void writePlainNumber(int32_t var, int32_t cell, double x) { writePlainNumberAt(cellIndex(var, cell), x); }
    void writePlainNumberAt(int32_t index, double x) {
        if (journal != nullptr) [[unlikely]] return journalThenWrite(index, x);
        cells[index].number = x;
    }
    // The journaling store of writePlainNumber, out of line: on the common
    // path the value then need not be kept safe across a call.
    [[gnu::noinline]] void journalThenWrite(int32_t index, double x) {
        Value& slot = cells[index];
        journalCell(index, slot);
        slot.number = x;
    }
    void writeNumber(int32_t var, int32_t cell, double x) { writeNumberAt(cellIndex(var, cell), x); }
    void writeNumberAt(int32_t index, double x) {
        Value& slot = cells[index];
        if (journal != nullptr) [[unlikely]] journalCell(index, slot);
        slot.number = x;
        slot.prevLevel = -2;
        slot.isEdge = false;
        slot.strength = -1;
        if (slot.isString) {
            slot.isString = false;
            slot.text.clear();
        }
    }

    // Makes the cell a string holding `text`, reusing the cell's buffer, so
    // a string that keeps its length stores without allocating. `text` may
    // view the cell's own text.
    void writeText(int32_t var, int32_t cell, std::string_view text) {
        const int32_t index = cellIndex(var, cell);
        Value& slot = cells[index];
        if (journal != nullptr) [[unlikely]] journalCell(index, slot);
        slot.text.assign(text.data(), text.size());
        slot.number = 0;
        slot.isString = true;
        slot.prevLevel = -2;
        slot.isEdge = false;
        slot.strength = -1;
    }

    // Adds `text` to the end of a string cell. `text` may view the cell's
    // own text.
    void appendText(int32_t var, int32_t cell, std::string_view text) {
        const int32_t index = cellIndex(var, cell);
        Value& slot = cells[index];
        if (journal != nullptr) [[unlikely]] journalCell(index, slot);
        slot.text.append(text.data(), text.size());
    }

    void journalCell(int32_t index, const Value& old) { journal->record(index, old, cells.size()); }
};

}  // namespace velmo
