// One part as the scheduler runs it: the interpreter's state of its script,
// and beside it the drive queue, the timers, the NODE outputs' ramps, the
// bus slaves that follow its pins, the PRINT lines an analogue evaluation
// holds back, the trial state and, for a part with NODE pins, the analogue
// bracket's checkpoint and journal and the step control's trials, made at
// their first use. The script reaches all of it as its effects.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buses/bus_slaves.h"
#include "interpreter/run_limits.h"
#include "interpreter/runtime.h"
#include "interpreter/script_effects.h"
#include "scheduler/checkpoint.h"
#include "scheduler/drive_queue.h"
#include "scheduler/script_timers.h"
#include "scheduler/step_control.h"

namespace velmo {

struct PartState final : ScriptEffects {
    explicit PartState(std::shared_ptr<const Program> program);
    PartState(const PartState&) = delete;
    PartState& operator=(const PartState&) = delete;

    // What every event of a digital part touches comes first, beside the
    // run's drive list in ScriptEffects: an event of one part among
    // thousands then reads few cache lines.
    DriveQueue drives;
    size_t timerCallbacks = 0;          // digital mode: timer callbacks asked for, not yet come
    Runtime rt;                         // the interpreter's state of the script
    int32_t sleepSerial = 0;            // low 24 bits form the SLEEP wake-up id (wraps)
    bool analogStarted = false;         // analogue mode has booted
    bool liveInputs = false;            // the evaluation may read live solver voltages
    // A step-control trial evaluation is running, at timeOverride: no
    // drive, timepoint or log line of it may escape.
    bool trialMode = false;
    double timeOverride = -1;           // script time during a trial, -1 none
    ScriptTimers timers;
    std::vector<OutputRamp> ramps;      // one per NODE output, as they stand
    BusSlaves buses;
    std::vector<std::string> messages;  // PRINT lines of an uncommitted analogue evaluation

    AnalogueState& analogue() {
        if (analogue_ == nullptr) [[unlikely]] analogue_ = std::make_unique<AnalogueState>();
        return *analogue_;
    }
    StepTrials& trials() {
        if (trials_ == nullptr) [[unlikely]] trials_ = std::make_unique<StepTrials>();
        return *trials_;
    }

    // Callbacks counted against the limit on pending ones, besides the pin
    // drives of the present run. A digital part has no analogue timers and
    // an analogue part no timer callbacks, so the sum needs no test.
    size_t pendingCallbacks() const { return drives.delayed.size() + timers.analogTimers.size() + timerCallbacks; }

    // The present run's drives.
    std::vector<PendingDrive>& runDrives() { return runDrives_; }
    const std::vector<PendingDrive>& runDrives() const { return runDrives_; }
    // Around each run: the room drives have to join the run's list
    // without a call (see ScriptEffects::drive), none outside a run. Within
    // a run only a CALLBACK or TIMER adds a pending callback, and takes
    // the room in again.
    void openDriveRoom() {
        // Short of compactAt, and of the limit less the callbacks pending:
        // a drive that joins the list there needs no merge and, delayed,
        // passes no limit.
        const size_t pending = pendingCallbacks();
        driveRoom_ = pending >= kMaxPendingCallbacks ? 0 : std::min(drives.compactAt, kMaxPendingCallbacks - pending);
    }
    void closeDriveRoom() { driveRoom_ = 0; }
    // Hands the run's drives to the host and empties the list: one drive
    // per written pin with its last code, and a delayed-drive callback for
    // every entry with a delay.
    void flushDrives();

    // The script's effects.
    bool driveAtRoom(int32_t pin, DriveCode code, double delay) override;
    void logLine(std::string&& line) override;
    bool schedule(int32_t id, double delay, double period, bool timer) override;
    bool timerArmed(int32_t id) override { return timers.armedTimers.count(id) != 0; }
    void wakeAfter(double delay) override;
    void sendCharacter(int32_t c) override;
    double queuedCharacters() override;
    double scriptTime() override { return timeOverride >= 0 ? timeOverride : rt.host->timeNow(); }
    double nodeVoltage(int32_t node) override;
    double outputValue(int32_t output) override { return ramps[output].valueAt(scriptTime()); }
    void setOutput(int32_t output, double value, TimingMode mode, double t) override;

    // The part that runs `rt`: the effects of a run state are its part's.
    static PartState& of(Runtime& rt) { return static_cast<PartState&>(*rt.effects); }

private:
    std::unique_ptr<AnalogueState> analogue_;
    std::unique_ptr<StepTrials> trials_;
};

}  // namespace velmo
