// The Runtime: one compiled script with all the state it runs with. The
// compiler fills the program half; the run cycle, interpreter and serial
// engines own the run-state half.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "program/bus_setup.h"
#include "program/expr.h"
#include "program/instr.h"
#include "program/quick_statement.h"
#include "program/value.h"
#include "program/variable.h"
#include "velmo/engine.h"
#include "velmo/host.h"

namespace velmo {

enum RunState : int32_t { Idle = 0, Waiting = 1, Sleeping = 2 };

// Event ids delivered in EVTID.
namespace EventIds {
enum : int32_t {
    Any = 0, Boot = -1, Settle = -2, Input = -3, Callback = -4, Timepoint = -5,
    I2cStart = -10, I2cWrite = -11, I2cRead = -12, I2cStop = -13,
    SpiStart = -14, SpiData = -15, SpiStop = -16, UartRx = -17,
};
}

// Callback id spaces: script timers use 1..MaxTimerId (and EventIds::Callback);
// the engine's own callbacks carry one of these tags in the top byte.
namespace CallbackIds {
enum : int32_t {
    MaxTimerId = 0xFFFFFF,
    SleepTag = 0x10000000,
    DelayedDriveTag = 0x20000000,
    UartSampleTag = 0x30000000,
    TagMask = 0x7F000000,
    CounterMask = 0xFFFFFF,
};
inline int32_t make(int32_t tag, int32_t counter) { return (counter & CounterMask) | tag; }
}  // namespace CallbackIds

struct PendingDrive {
    int32_t pin;
    int32_t code;     // drive code 0..6
    double delay;     // seconds, >= 0
};

struct PinDrive {
    int32_t pin;
    int32_t code;
};

// One cell overwritten since the last analogue commit, with its old value.
struct CellWrite {
    int32_t var;
    int32_t cell;
    Value old;
};

// Script-visible state of an analogue script at its last commit, besides the
// variable cells: those are not copied wholesale, because the cost of an
// evaluation must not grow with state it never touches. Instead, while
// `Runtime::journaling` is on, every cell write records the old value in
// `Runtime::journal`; restoring replays the journal backwards and a commit
// simply forgets it.
struct Checkpoint {
    int32_t dataPointer = 0;
    uint32_t randomSeed = 1;
    std::map<int32_t, double> periodOf;
    std::set<int32_t> armedTimers;
    std::multimap<double, int32_t> analogTimers;
    std::vector<OutputRamp> ramps;
    std::string printLine;
    UartState uartState;   // SEND in an evaluation moves the transmitter's queue end
};

struct Runtime {
    // ---- The compiled program -------------------------------------------
    std::vector<Variable> variables;                 // the variable table
    std::unordered_map<std::string, int32_t> names;  // upper-case name -> variable index
    std::vector<Instr> code;                         // the statement list
    std::vector<ExprPtr> defaults;                   // default-value expressions (Variable::init)
    std::vector<ExprPtr> dataItems;                  // DATA items in source order
    bool dataRepeat = false;                         // DATA REPEAT: READ wraps around
    std::vector<int32_t> declarations;               // declared variables in order (boot initialises them)
    std::map<std::string, std::string> aliases;      // ALIAS name -> part pin/node/property name
    std::vector<std::string> pinNames;               // part pin per pin number (CONTROL bus pins appended)
    std::vector<std::string> nodeNames;              // part analogue pin per node number
    std::vector<NodeOutput> outputs;                 // NODE V/I/R outputs
    std::vector<OutputRamp> ramps;                   // one per output, parallel to `outputs`
    std::vector<SensePair> senses;                   // NODE SENSE elements
    std::vector<int32_t> liveNodes;                  // nodes read live from the solver iterate
    std::vector<std::string> powerPins;              // POWER pins
    bool hasNodes = false;                           // analogue mode
    std::vector<ControlRecord> controls;             // at most three
    I2cSetup i2c;
    SpiSetup spi;
    UartSetup uart;
    std::vector<std::string> warnings;               // compile warnings, "line N: ..."
    std::vector<int32_t> storedVariables;            // Int, Float, Bool, String, EventId variables

    // Indices of the predefined variables the engine writes.
    int32_t evtIdVar = -1;
    int32_t i2cRegVar = -1, i2cDataVar = -1, i2cRwVar = -1;
    int32_t spiInVar = -1, spiOutVar = -1, spiCountVar = -1;
    int32_t uartDataVar = -1;
    int32_t timestepVar = -1;                        // script variable TIMESTEP, -1 none

    // ---- Run state -------------------------------------------------------
    Host* host = nullptr;               // set by every facade operation; not owned
    bool analogStarted = false;         // analogue mode has booted
    int32_t runState = Idle;
    int32_t pc = 0;                     // next statement; 0 = top
    int32_t waitFilter = 0;             // event a WAIT waits for, 0 any
    int32_t sleepFilter = 0;            // event that ends a SLEEP early / is delivered at its end
    int32_t sleepSerial = 0;            // low 24 bits form the SLEEP wake-up id (wraps)
    int32_t stepCount = 0;              // statements in the current run
    int64_t workUnits = 0;              // bulk work of the current run: cells and characters
    std::string errorText;              // first run error of the run, "line N: ..."
    uint32_t randomSeed = 1;            // RANDOM state, 1..32768
    int64_t bootTime = 0;               // wall clock at boot, seconds since 1970
    std::vector<PendingDrive> pendingDrives;   // drives of the current run
    std::vector<int32_t> driveSlot;            // pin -> its entry while drives are flushed, -1 none
    size_t compactDrivesAt = 4096;             // pendingDrives size at which its pin drives are merged
    std::map<int32_t, int32_t> lastDrive;      // pin -> code last handed to the host
    std::map<int32_t, PinDrive> delayedDrives; // callback id -> drive waiting for its delay
    int32_t delayedSerial = 0;          // counter for delayed-drive ids (wraps)
    std::vector<std::string> messageQueue;     // PRINT lines of an uncommitted analogue evaluation
    Checkpoint committed;               // analogue mode: state at the last commit
    bool trialMode = false;             // a step-control trial evaluation is running
    double timeOverride = -1;           // script time during a trial, -1 none
    bool liveInputs = false;            // the evaluation may read live solver voltages
    std::map<int32_t, double> periodOf;        // timer id -> EVERY period
    size_t timerCallbacks = 0;                 // digital mode: timer callbacks asked for, not yet come
    std::set<int32_t> armedTimers;             // ids of armed TIMER statements
    std::multimap<double, int32_t> analogTimers;  // analogue mode: due time -> timer id
    bool numericCodeReady = false;      // the interpreter has made the numeric code of the expressions
    std::vector<QuickStatement> quick;  // parallel to `code`
    int32_t dataPointer = 0;            // next DATA item
    std::string printLine;              // PRINT line not yet finished

    // Cell journal of analogue evaluations (see Checkpoint). A cell enters
    // a journal once, with its first old value, which is all an undo needs:
    // a journal never outgrows the cells its evaluation touched, however
    // often a loop writes them.
    bool journaling = false;
    std::vector<CellWrite> journal;
    uint32_t journalEpoch = 1;                        // number of the present journal
    std::vector<std::vector<uint32_t>> journalMarks;  // per variable and cell: journal it is in

    // ---- Analogue step control -------------------------------------------
    double stepMemory = 0;              // last step the control shortened or capped
    Checkpoint trialScratch;            // state saved around a trial evaluation
    std::vector<double> trialValues;    // output values after a trial
    // The present, uncommitted evaluation, put aside while a trial runs.
    std::vector<CellWrite> asideJournal;       // its journal
    std::vector<CellWrite> asideCells;         // present values of the cells it wrote
    std::vector<PendingDrive> asideDrives;     // its pin drives
    std::vector<std::string> asideMessages;    // its PRINT lines

    // ---- Serial engines --------------------------------------------------
    I2cState i2cState;
    SpiState spiState;
    UartState uartState;

    // Every write of a variable cell at run time goes through here, so that
    // analogue evaluations can be undone.
    void writeCell(int32_t var, int32_t cell, const Value& v) {
        Value& slot = variables[var].cells[cell];
        if (journaling) [[unlikely]] journalCell(var, cell, slot);
        slot = v;
    }
    // INT and FLOAT cells only ever hold plain numbers: a store sets the
    // number alone.
    void writePlainNumber(int32_t var, int32_t cell, double x) {
        if (journaling) [[unlikely]] return journalThenWrite(var, cell, x);
        variables[var].cells[cell].number = x;
    }
    // The journaling store of writePlainNumber, out of line: on the common
    // path the value then need not be kept safe across a call.
    [[gnu::noinline]] void journalThenWrite(int32_t var, int32_t cell, double x) {
        Value& slot = variables[var].cells[cell];
        journalCell(var, cell, slot);
        slot.number = x;
    }
    void writeNumber(int32_t var, int32_t cell, double x) {
        Value& slot = variables[var].cells[cell];
        if (journaling) [[unlikely]] journalCell(var, cell, slot);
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
        Value& slot = variables[var].cells[cell];
        if (journaling) [[unlikely]] journalCell(var, cell, slot);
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
        Value& slot = variables[var].cells[cell];
        if (journaling) [[unlikely]] journalCell(var, cell, slot);
        slot.text.append(text.data(), text.size());
    }

    void journalCell(int32_t var, int32_t cell, const Value& old) {
        if (static_cast<size_t>(var) >= journalMarks.size()) journalMarks.resize(variables.size());
        std::vector<uint32_t>& marks = journalMarks[var];
        if (marks.size() < variables[var].cells.size()) marks.resize(variables[var].cells.size(), 0);
        if (marks[cell] == journalEpoch) return;
        marks[cell] = journalEpoch;
        journal.push_back({var, cell, old});
    }
    // Empties the journal and starts a new one.
    void startJournal() {
        journal.clear();
        if (++journalEpoch == 0) {
            // The numbers wrapped: no cell may look journalled by accident.
            for (auto& marks : journalMarks) std::fill(marks.begin(), marks.end(), 0);
            journalEpoch = 1;
        }
    }

    // Script time: the trial time during a trial, else the host's time.
    double scriptTime() const { return timeOverride >= 0 ? timeOverride : host->timeNow(); }
};

}  // namespace velmo
