// A bit-level I2C master on a wired-AND SDA line. SDA is low when either
// the master or the part pulls it low; the part pulls with drive code 0 and
// lets go with code 4. A change of the line that the part's own drive
// causes reaches the part as an input change, as it would in the simulator.
#pragma once

#include <string>
#include <vector>

#include "tests/buses/bus_part.h"
#include "tests/buses/i2c_master_steps.h"

namespace velmo::testing {

// The SDA and SCL pins of a BusPart, a quarter of a bit time apart.
class BusPartI2cWire {
public:
    explicit BusPartI2cWire(BusPart& part, double bitTime = 10e-6) : part_(part), quarter_(bitTime / 4) {}

    static PinLevels idleLevels() { return {{"SDA", 1}, {"SCL", 1}}; }

    int line() const { return masterSda_ && partSda_ ? 1 : 0; }

protected:
    void sda(int level) {
        masterSda_ = level;
        settleLine();
    }

    void scl(int level) {
        part_.change(quarter_, "SCL", level);
        settleLine();
    }

private:
    // Brings the SDA pin to the wired level, following the part's drives
    // until the line stops changing.
    void settleLine() {
        for (;;) {
            followPartDrives();
            if (part_.level("SDA") == line()) return;
            part_.change(quarter_, "SDA", line());
        }
    }

    void followPartDrives() {
        const auto& drives = part_.tl.host.drives;
        for (; seen_ < drives.size(); ++seen_) {
            if (drives[seen_].pin == part_.pin("SDA")) partSda_ = drives[seen_].code == 0 ? 0 : 1;
        }
    }

    BusPart& part_;
    double quarter_;
    int masterSda_ = 1;
    int partSda_ = 1;
    size_t seen_ = 0;
};

using I2cMaster = I2cMasterSteps<BusPartI2cWire>;

}  // namespace velmo::testing
