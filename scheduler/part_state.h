// What the scheduler keeps of one part beside its run state: the bus
// slaves that follow its pins and, for a part with NODE pins, the step
// control's trials, made at their first use.
#pragma once

#include <memory>

#include "buses/bus_slaves.h"
#include "scheduler/step_control.h"

namespace velmo {

struct PartState {
    BusSlaves buses;

    StepTrials& trials() {
        if (trials_ == nullptr) [[unlikely]] trials_ = std::make_unique<StepTrials>();
        return *trials_;
    }

private:
    std::unique_ptr<StepTrials> trials_;
};

}  // namespace velmo
