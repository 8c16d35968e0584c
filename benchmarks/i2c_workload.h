// The I2C workload both bus benchmarks drive: a part whose script handles
// every I2C event, and transactions of ten bytes (address, register, four
// data bytes, a repeated START with the read address, three bytes read) as
// the master's edges on SDA (pin 0) and SCL (pin 1).
#pragma once

#include <utility>
#include <vector>

#include "tests/buses/i2c_master_steps.h"

namespace velmo::benchmarks {

inline const char* const kI2cPart = R"(
PIN SDA, SCL
INT REG[16]
INT N
I2C SDA, SCL ADDRESS $50 REGISTERS REG
ON EVENT EI_I2CSTART
  N = N + 1
ENDON
ON EVENT EI_I2CWRITE
  N = N + I2CDATA
ENDON
ON EVENT EI_I2CREAD
  I2CDATA = I2CDATA + 1
ENDON
ON EVENT EI_I2CSTOP
  N = N + 1
ENDON
)";

struct Edge {
    int pin;
    int level;
};

// Records the master's pin changes for replay. SDA is the master's own
// output; the part's pulls are not needed to keep it going, so the line the
// master samples is its own SDA.
class EdgeWire {
public:
    static constexpr int kSda = 0, kScl = 1;
    std::vector<Edge> edges;

    int line() const { return sda_; }

protected:
    void sda(int level) {
        if (level != sda_) edges.push_back({kSda, sda_ = level});
    }
    void scl(int level) { edges.push_back({kScl, level}); }

private:
    int sda_ = 1;
};

// `transactions` transactions of ten bytes each.
inline std::vector<Edge> i2cEdges(int transactions) {
    testing::I2cMasterSteps<EdgeWire> bus;
    for (int t = 0; t < transactions; ++t) {
        bus.start();
        bus.address(0x50, false);
        bus.writeByte(t % 16);
        for (int i = 0; i < 4; ++i) bus.writeByte((t + i) & 0xFF);
        bus.start();
        bus.address(0x50, true);
        bus.readByte(true);
        bus.readByte(true);
        bus.readByte(false);
        bus.stop();
    }
    return std::move(bus.edges);
}

}  // namespace velmo::benchmarks
