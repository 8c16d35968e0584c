// The part's digital pins by script pin number, null where the part lacks
// one. Most parts have a few: those lie inside the model object, beside
// the fields an event reads, so that reading or driving a pin costs no
// cache line of its own (in a bench of thousands of parts, a separate
// block is one more miss per pin read or drive); a wide part's pins go to
// the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/simulator_interfaces.h"

class PinTable {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // The pin of script pin `pin`; null for a pin out of range or missing.
    DigitalPin* find(int pin) const {
        if (pin < 0 || static_cast<uint32_t>(pin) >= size_) return nullptr;
        return size_ <= kFew ? few_[pin] : many_[static_cast<size_t>(pin)];
    }

    void push_back(DigitalPin* pin) {
        if (size_ < kFew) {
            few_[size_++] = pin;
            return;
        }
        if (size_ == kFew) many_.assign(few_, few_ + kFew);
        many_.push_back(pin);
        ++size_;
    }

private:
    static constexpr uint32_t kFew = 8;
    uint32_t size_ = 0;
    DigitalPin* few_[kFew] = {};
    std::vector<DigitalPin*> many_;   // every pin, once there are more than kFew
};
