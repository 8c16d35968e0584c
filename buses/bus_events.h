// How the serial engines hand the bus events they see to the script. The
// part above them delivers each one (by its resume rule), so a bus engine
// never calls upwards itself.
#pragma once

#include <cstdint>

namespace velmo {

class BusEvents {
public:
    // Delivers event `id` to the script; false when that run failed.
    virtual bool deliver(int32_t id) = 0;

protected:
    ~BusEvents() = default;
};

}  // namespace velmo
