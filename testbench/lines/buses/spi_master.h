// The bench's SPI master: drives CS, SCK and MOSI strongly and reads MISO,
// in any of the four modes, with words of 1 to 32 bits.
//
// Mode m: the clock idles at CPOL = m >> 1; CPHA = m & 1 picks the edge
// that samples: the leading one (leaving idle) for CPHA 0, the trailing
// one for CPHA 1. The master changes MOSI on the other edge, and for CPHA
// 0 puts the first bit out when it selects. Each half period is T/2:
//
//   CS    active ......................................... inactive
//   SCK   idle  T/2  lead  T/2  trail  T/2  lead ...  trail  T/2
//
// MISO is read at the sampling edge itself, as the level it had just
// before the edge (the part's answer to that edge comes a delta later).
// The words of one transfer follow each other without a gap; between
// transfers CS is inactive for at least T/2.
#pragma once

#include <vector>

#include "testbench/lines/buses/bus_lines.h"
#include "testbench/lines/buses/bus_report.h"
#include "testbench/circuit/kernel.h"

namespace velmo::testbench {

class SpiMaster final : public Element {
public:
    SpiMaster(Kernel& kernel, const SpiMasterLine& setup, NetId cs, NetId sck, NetId mosi, NetId miso,
              BusReport& report);

    void wake(Kernel& kernel, int64_t tag) override;

private:
    void select(Kernel& kernel);
    void edge(Kernel& kernel);
    void deselect(Kernel& kernel);
    void putMosi(Kernel& kernel);
    void sampleMiso(Kernel& kernel);
    // Position in the word of the bit shifted `index`-th.
    int position(int index) const { return setup_.lsbFirst ? index : setup_.bits - 1 - index; }

    const SpiMasterLine& setup_;
    BusReport& report_;
    NetId miso_;
    DriverId cs_, sck_, mosi_;
    Level idle_, active_;         // SCK idle level; CS active level
    Picoseconds half_;

    enum Tag : int64_t { Select, Edge, Deselect };
    size_t transfer_ = 0;
    size_t word_ = 0;             // word being shifted
    int bit_ = 0;                 // bit index within the word, in shift order
    bool leading_ = true;         // the next edge leaves the idle level
    int64_t received_ = 0;
    bool receivedValid_ = true;
    std::vector<BusWord> got_;    // MISO words of this transfer; -1 where
                                  // a bit had no valid level
    Picoseconds startedAt_ = 0;
};

}  // namespace velmo::testbench
