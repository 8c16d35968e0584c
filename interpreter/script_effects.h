// What a script does to the world outside its own cells: pin drives, log
// lines, timers and wake-ups, UART characters, and what it reads of time
// and of the analogue side. The statement loop reaches all of it through
// this one interface, which the part that runs the script implements; so
// the interpreter knows nothing of how drives are queued, how an analogue
// evaluation is bracketed or what a trial hides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "program/instr.h"
#include "velmo/host.h"

namespace velmo {

// A pin drive of the present run: at the run's end when `delay` is 0, else
// `delay` seconds on.
struct PendingDrive {
    int32_t pin;
    DriveCode code;
    double delay;     // seconds, >= 0
};

class ScriptEffects {
public:
    // Drives `pin` with `code`: at the end of the run when `delay` is 0,
    // else `delay` seconds from now. False when a delayed drive would pass
    // the limit on pending callbacks. A drive is the commonest effect by
    // far, and a call apiece would show in every event: while the run's
    // list is short of the room the part leaves it, a drive only joins the
    // list, and the part looks at the drive that reaches the room.
    bool drive(int32_t pin, DriveCode code, double delay) {
        if (runDrives_.size() + 1 < driveRoom_) [[likely]] {
            runDrives_.push_back({pin, code, delay});
            return true;
        }
        return driveAtRoom(pin, code, delay);
    }
    // A finished PRINT line. The effect may take the text; the caller
    // clears the string afterwards.
    virtual void logLine(std::string&& line) = 0;

    // CALLBACK / TIMER `id` due `delay` seconds from now, repeating every
    // `period` seconds when that is above 0 (the id's period is dropped
    // otherwise); `timer` arms a TIMER. False, with no callback asked for,
    // when the part already has too many callbacks pending.
    virtual bool schedule(int32_t id, double delay, double period, bool timer) = 0;
    // Whether TIMER `id` is armed (it has not fired since it was set).
    virtual bool timerArmed(int32_t id) = 0;
    // The wake-up of the SLEEP that stops the run now, `delay` seconds on.
    virtual void wakeAfter(double delay) = 0;

    // A character onto the UART transmitter, after the frames on their way.
    virtual void sendCharacter(int32_t c) = 0;
    // The characters sent that the line has not yet carried (a frame under
    // way counts in part).
    virtual double queuedCharacters() = 0;

    // The script's time: the simulator's, or the time a trial evaluates at.
    virtual double scriptTime() = 0;
    // The voltage of analogue node `node` as this evaluation sees it.
    virtual double nodeVoltage(int32_t node) = 0;
    // NODE output `output`: its value at the script's time, and a new
    // value, taken at once (TimingMode::None) or by a ramp to AFTER t / AT t.
    virtual double outputValue(int32_t output) = 0;
    virtual void setOutput(int32_t output, double value, TimingMode mode, double t) = 0;

protected:
    ~ScriptEffects() = default;

    // drive() once the list reaches the room: the part's own rules.
    virtual bool driveAtRoom(int32_t pin, DriveCode code, double delay) = 0;

    std::vector<PendingDrive> runDrives_;   // the present run's drives, in order; the part hands them on
    // While runDrives_ is shorter than this less one, a drive may join it
    // with no rule of the part's broken; 0 hands every drive to the part.
    size_t driveRoom_ = 0;
};

}  // namespace velmo
