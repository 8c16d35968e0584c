// What a part keeps of its pin drives beside the present run's list: how
// that list is merged, what each pin was last driven with, and the drives
// waiting for their AFTER or AT delay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interpreter/script_effects.h"
#include "scheduler/delayed_drives.h"
#include "velmo/host.h"

namespace velmo {

struct DriveQueue {
    explicit DriveQueue(size_t pins) : lastDrive(pins, -1) {}

    // The run's list `pending` as flushing it will hand it on: the immediate drives
    // merged into one per pin (at the pin's first write, with its last
    // code), the delayed ones as they were. Called as the list doubles, it
    // keeps the list within twice the pins written plus the delayed drives,
    // however often a loop writes a wide PIN array. The number of delayed
    // drives in the list.
    size_t compact(std::vector<PendingDrive>& pending);

    // Merges the immediate drive `entry` into the front of `list`, where
    // `kept` entries stand: a pin's first write takes the next place, a
    // later one only changes its code. `slot` must be sized to the pins.
    void mergeImmediate(PendingDrive* list, size_t& kept, const PendingDrive& entry) {
        int32_t& at = slot[entry.pin];
        if (at < 0) {
            at = static_cast<int32_t>(kept);
            list[kept++] = entry;
        } else {
            list[at].code = entry.code;
        }
    }

    // Carries out the delayed drive of callback `id`, if it is still waiting.
    void driveDelayed(Host& host, int32_t id) {
        PinDrive drive{};
        if (!delayed.take(id, drive)) return;
        host.drivePin(drive.pin, static_cast<int>(drive.code));
        lastDrive[drive.pin] = static_cast<int8_t>(drive.code);
    }

    std::vector<int32_t> slot;           // pin -> its entry while drives are merged, -1 none
    std::vector<int8_t> lastDrive;       // pin -> DriveCode last handed to the host, -1 none
    size_t compactAt = 4096;             // pending size at which its pin drives are merged
    int32_t delayedSerial = 0;           // counter for delayed-drive ids (wraps)
    DelayedDrives delayed;               // callback id -> drive waiting for its delay
};

}  // namespace velmo
