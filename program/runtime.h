// The Runtime: the state one part runs its program with. The program
// itself is shared and const; the run cycle, interpreter and serial engines
// own everything here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "program/delayed_drives.h"
#include "program/events.h"
#include "program/program.h"
#include "velmo/diagnostic.h"
#include "velmo/host.h"

namespace velmo {

struct PendingDrive {
    int32_t pin;
    DriveCode code;
    double delay;     // seconds, >= 0
};


// One cell overwritten since the last analogue commit, with its old value.
struct CellWrite {
    int32_t cell;   // index in Runtime::cells
    Value old;
};

// The script-visible state besides the variable cells: the part of the
// run state that an analogue evaluation starts from and that a commit
// saves. The cells are not copied wholesale, because the cost of an
// evaluation must not grow with state it never touches. Instead, while
// `Runtime::journaling` is on, every cell write records the old value in
// `AnalogueState::journal`; restoring replays the journal backwards and a commit
// simply forgets it.
struct Checkpoint {
    int32_t dataPointer = 0;                      // next DATA item
    uint32_t randomSeed = 1;                      // RANDOM state, 1..32768
    std::map<int32_t, double> periodOf;           // timer id -> EVERY period
    std::set<int32_t> armedTimers;                // ids of armed TIMER statements
    std::multimap<double, int32_t> analogTimers;  // analogue mode: due time -> timer id
    std::vector<OutputRamp> ramps;                // one per NODE output
    std::string printLine;                        // PRINT line not yet finished
    UartState uartState;   // SEND in an evaluation moves the transmitter's queue end
};

// What only a script with NODE pins keeps: the state at the last commit
// and the journal that undoes an evaluation.
struct AnalogueState {
    Checkpoint committed;               // the state at the last commit

    // The cell journal of the present evaluation (see Checkpoint). A cell
    // enters a journal once, with its first old value, which is all an
    // undo needs: a journal never outgrows the cells its evaluation
    // touched, however often a loop writes them.
    std::vector<CellWrite> journal;
    uint32_t journalEpoch = 1;                        // number of the present journal
    std::vector<uint32_t> journalMarks;               // per cell: the journal it is in
};

// The state of one part. The fields every event touches come first, so
// that an event of one part among thousands reads few cache lines.
struct Runtime {
    explicit Runtime(std::shared_ptr<const Program> compiled)
        : program(*compiled),
          cells(program.initialCells),
          lastDrive(program.pinNames.size(), -1),
          shared(std::move(compiled)) {
        script.ramps = program.ramps;
    }
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    const Program& program;
    Host* host = nullptr;               // set by every facade operation; not owned
    std::vector<Value> cells;           // the stored variables' cells (Variable::firstCell)
    RunState runState = RunState::Idle;
    int32_t pc = 0;                     // next statement; 0 = top
    int32_t stepCount = 0;              // statements in the current run
    bool analogStarted = false;         // analogue mode has booted
    bool journaling = false;            // cell writes are journalled (analogue evaluations)
    bool trialMode = false;             // a step-control trial evaluation is running
    bool liveInputs = false;            // the evaluation may read live solver voltages
    int64_t workUnits = 0;              // bulk work of the current run: cells and characters
    std::vector<PendingDrive> pendingDrives;   // drives of the current run
    std::vector<int32_t> driveSlot;            // pin -> its entry while drives are flushed, -1 none
    std::vector<int8_t> lastDrive;             // pin -> DriveCode last handed to the host, -1 none
    size_t compactDrivesAt = 4096;             // pendingDrives size at which its pin drives are merged
    // The first error of the run, rendered into text only where it leaves
    // the engine; none in a run that has not failed, which costs a pointer.
    std::unique_ptr<Diagnostic> runError;
    int32_t waitFilter = 0;             // event a WAIT waits for, 0 any
    int32_t sleepFilter = 0;            // event that ends a SLEEP early / is delivered at its end
    int32_t sleepSerial = 0;            // low 24 bits form the SLEEP wake-up id (wraps)
    int32_t delayedSerial = 0;          // counter for delayed-drive ids (wraps)
    double timeOverride = -1;           // script time during a trial, -1 none
    int64_t bootTime = 0;               // wall clock at boot, seconds since 1970
    size_t timerCallbacks = 0;          // digital mode: timer callbacks asked for, not yet come
    Checkpoint script;                  // the checkpointed state as it stands
    DelayedDrives delayedDrives;               // callback id -> drive waiting for its delay
    std::vector<std::string> messageQueue;     // PRINT lines of an uncommitted analogue evaluation
    // Coverage: per instruction, how often the statement count
    // charged a block from there (entered) and took back the rest of a
    // block after it (left); statementHits() makes each statement's runs
    // of them. Empty, as they are unless coverage is asked for, the runs
    // count nothing.
    struct InstructionCoverage {
        std::vector<uint64_t> entered, left;
    } coverage;

    std::shared_ptr<const Program> shared;   // keeps the program alive while this part runs it

    // Analogue mode's own state, made at its first use.
    AnalogueState& analogue() {
        if (analogue_ == nullptr) [[unlikely]] analogue_ = std::make_unique<AnalogueState>();
        return *analogue_;
    }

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
        if (journaling) [[unlikely]] journalCell(index, slot);
        slot = v;
    }
    // INT and FLOAT cells only ever hold plain numbers: a store sets the
    // number alone.
    void writePlainNumber(int32_t var, int32_t cell, double x) { writePlainNumberAt(cellIndex(var, cell), x); }
    void writePlainNumberAt(int32_t index, double x) {
        if (journaling) [[unlikely]] return journalThenWrite(index, x);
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
        if (journaling) [[unlikely]] journalCell(index, slot);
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
        if (journaling) [[unlikely]] journalCell(index, slot);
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
        if (journaling) [[unlikely]] journalCell(index, slot);
        slot.text.append(text.data(), text.size());
    }

    void journalCell(int32_t index, const Value& old) {
        AnalogueState& a = analogue();
        if (a.journalMarks.size() < cells.size()) a.journalMarks.resize(cells.size(), 0);
        if (a.journalMarks[index] == a.journalEpoch) return;
        a.journalMarks[index] = a.journalEpoch;
        a.journal.push_back({index, old});
    }
    // Empties the journal and starts a new one.
    void startJournal() {
        AnalogueState& a = analogue();
        a.journal.clear();
        if (++a.journalEpoch == 0) {
            // The numbers wrapped: no cell may look journalled by accident.
            std::fill(a.journalMarks.begin(), a.journalMarks.end(), 0);
            a.journalEpoch = 1;
        }
    }

    // Script time: the trial time during a trial, else the host's time.
    double scriptTime() const { return timeOverride >= 0 ? timeOverride : host->timeNow(); }

private:
    std::unique_ptr<AnalogueState> analogue_;
};

}  // namespace velmo
