// The pin drives waiting for their AFTER or AT delay, by the callback id
// that will carry each out. A callback finds its drive in one or two
// probes, and once the table has grown to the most drives a part keeps
// waiting at once, queueing and carrying out a drive allocate nothing: a
// part that toggles a pin with a delay at every event would otherwise make
// and free a tree node per event. The first sixteen slots lie within the
// table itself, so a part with few drives waiting keeps them beside the
// rest of its state rather than in a block of their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "velmo/host.h"

namespace velmo {

struct PinDrive {
    int32_t pin;
    DriveCode code;
};

class DelayedDrives {
public:
    DelayedDrives() = default;
    // slots_ may point into the object itself.
    DelayedDrives(const DelayedDrives&) = delete;
    DelayedDrives& operator=(const DelayedDrives&) = delete;

    size_t size() const { return size_; }

    // The drive for `id`, in place of one already there.
    void put(int32_t id, PinDrive drive) {
        if (2 * (size_ + 1) > capacity_) grow();
        size_t i = home(id);
        while (slots_[i].id != kEmpty && slots_[i].id != id) i = (i + 1) & mask();
        if (slots_[i].id == kEmpty) {
            ++size_;
            if (i != home(id)) ++displaced_;
        }
        slots_[i] = {id, drive};
    }

    // The drive for `id`, or null.
    const PinDrive* find(int32_t id) const {
        if (capacity_ == 0) return nullptr;
        for (size_t i = home(id);; i = (i + 1) & mask()) {
            if (slots_[i].id == id) return &slots_[i].drive;
            if (slots_[i].id == kEmpty) return nullptr;
        }
    }

    // Takes the drive for `id` out into `drive`; false when there is none.
    bool take(int32_t id, PinDrive& drive) {
        if (capacity_ == 0) return false;
        size_t i = home(id);
        for (;; i = (i + 1) & mask()) {
            if (slots_[i].id == id) break;
            if (slots_[i].id == kEmpty) return false;
        }
        drive = slots_[i].drive;
        --size_;
        // With every entry in its home slot, as ids that follow one another
        // leave them while fewer are waiting than there are slots, no probe
        // passes the hole: it is only emptied.
        if (displaced_ == 0) [[likely]] {
            slots_[i].id = kEmpty;
            return true;
        }
        if (i != home(id)) --displaced_;
        // Open addressing without tombstones: the entries after the hole
        // that would no longer be found move back into it.
        for (size_t j = i;;) {
            slots_[i].id = kEmpty;
            for (;;) {
                j = (j + 1) & mask();
                if (slots_[j].id == kEmpty) return true;
                const size_t k = home(slots_[j].id);
                const bool reachable = i <= j ? (i < k && k <= j) : (i < k || k <= j);
                if (!reachable) break;
            }
            // The entry moves back towards its home slot, perhaps into it.
            if (i == home(slots_[j].id)) --displaced_;
            slots_[i] = slots_[j];
            i = j;
        }
    }

private:
    // No callback id of a delayed drive is 0: each carries its tag.
    static constexpr int32_t kEmpty = 0;
    struct Slot {
        int32_t id = kEmpty;
        PinDrive drive{};
    };

    size_t mask() const { return capacity_ - 1; }
    // Ids follow one another, so their low bits spread them.
    size_t home(int32_t id) const { return static_cast<size_t>(static_cast<uint32_t>(id)) & mask(); }

    void grow() {
        // The first table lies within the object, on the lines an event of
        // the part touches anyway; a part that keeps more drives waiting
        // moves to the heap.
        std::vector<Slot> old(slots_, slots_ + capacity_);
        if (capacity_ == 0) {
            capacity_ = kInline;
            slots_ = inline_.data();
        } else {
            capacity_ *= 2;
            heap_.assign(capacity_, Slot{});
            slots_ = heap_.data();
        }
        size_ = 0;
        displaced_ = 0;
        for (const Slot& slot : old)
            if (slot.id != kEmpty) put(slot.id, slot.drive);
    }

    static constexpr size_t kInline = 16;
    Slot* slots_ = nullptr;    // capacity_ slots: inline_, or heap_ once grown past it
    size_t capacity_ = 0;      // a power of two, at most half full; 0 before the first drive
    size_t size_ = 0;
    size_t displaced_ = 0;     // entries not in their home slot
    std::array<Slot, kInline> inline_{};
    std::vector<Slot> heap_;
};

}  // namespace velmo
