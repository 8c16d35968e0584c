#include "scheduler/drive_queue.h"

#include <algorithm>

#include "program/events.h"
#include "program/numeric.h"

namespace velmo {

size_t DriveQueue::compact(std::vector<PendingDrive>& pending) {
    if (slot.size() != lastDrive.size()) slot.assign(lastDrive.size(), -1);
    size_t kept = 0;
    size_t waiting = 0;
    for (size_t k = 0; k < pending.size(); ++k) {
        const PendingDrive entry = pending[k];
        if (entry.delay > 0) {
            ++waiting;
            pending[kept++] = entry;
            continue;
        }
        int32_t& at = slot[entry.pin];
        if (at < 0) {
            at = static_cast<int32_t>(kept);
            pending[kept++] = entry;
        } else {
            pending[at].code = entry.code;
        }
    }
    pending.resize(kept);
    for (const PendingDrive& entry : pending)
        if (entry.delay <= 0) slot[entry.pin] = -1;
    compactAt = std::max<size_t>(4096, 2 * kept);
    return waiting;
}

void DriveQueue::flush(std::vector<PendingDrive>& pending, Host& host) {
    // Immediate entries are compacted in place to the front of the list,
    // one per pin in order of first write, holding the pin's last code; the
    // slot written is never ahead of the entry being read. `slot` finds a
    // pin's entry at once, so a run that drives a wide PIN array costs one
    // step per drive.
    if (slot.size() != lastDrive.size()) slot.assign(lastDrive.size(), -1);
    size_t immediate = 0;
    for (const PendingDrive& entry : pending) {
        if (entry.delay > 0) {
            const int32_t id = CallbackIds::make(CallbackIds::DelayedDriveTag, delayedSerial);
            delayedSerial = wrapIncrement(delayedSerial);
            delayed.put(id, {entry.pin, entry.code});
            host.setCallback(entry.delay, id);
            continue;
        }
        int32_t& at = slot[entry.pin];
        if (at < 0) {
            at = static_cast<int32_t>(immediate);
            pending[immediate++] = entry;
        } else {
            pending[at].code = entry.code;
        }
    }
    for (size_t k = 0; k < immediate; ++k) {
        const PendingDrive& drive = pending[k];
        slot[drive.pin] = -1;
        host.drivePin(drive.pin, static_cast<int>(drive.code));
        lastDrive[drive.pin] = static_cast<int8_t>(drive.code);
    }
    pending.clear();
}

}  // namespace velmo
