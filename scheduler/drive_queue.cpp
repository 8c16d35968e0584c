/*
 * Rewrites a run's drive list in place, front to back, so that repeated writes shrink to one
 * entry.
 */
#include "scheduler/drive_queue.h"

#include <algorithm>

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
        mergeImmediate(pending.data(), kept, entry);
    }
    pending.resize(kept);
    // flushDrives shares slot, and an index left here would pass for an entry already merged.
    for (const PendingDrive& entry : pending)
        if (entry.delay <= 0) slot[entry.pin] = -1;
    // With 3000 kept, the next merge waits for 6000 entries.
    compactAt = std::max<size_t>(4096, 2 * kept);
    return waiting;
}

}  // namespace velmo
