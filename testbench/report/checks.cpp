/*
 * Reads nets from the kernel into bit masks, compares such a value with an expected one, and words
 * values, time windows and drivers for a check's verdict. Each net owns one bit, the first net the
 * highest, and sets it in at most one of the three masks. Comparing and printing rely on that
 * layout, so they must be given the width the value was read with.
 */
#include "testbench/report/checks.h"

#include "testbench/report/time_text.h"

namespace velmo::testbench {

namespace {

// Shifting a 64-bit value by 64 is undefined in C++, hence the separate all-ones case; width 4
// gives 0xF.
uint64_t widthMask(size_t width) { return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1; }

}  // namespace

LevelValue levelsOf(const Kernel& kernel, const std::vector<NetId>& nets) {
    LevelValue v;
    const size_t width = nets.size();
    for (size_t k = 0; k < width; ++k) {
        // With four nets, nets[0] takes bit 3 and nets[3] bit 0. The shift stays in range for up
        // to 64 nets.
        const uint64_t bit = uint64_t{1} << (width - 1 - k);
        switch (kernel.level(nets[k])) {
        case Level::High: v.bits |= bit; break;
        case Level::Low: break;
        case Level::Undefined: v.undefinedBits |= bit; break;
        case Level::Floating: v.floatingBits |= bit; break;
        }
    }
    return v;
}

bool sameValue(const LevelValue& expected, const LevelValue& actual, size_t width) {
    const uint64_t mask = widthMask(width);
    // A bit marked both undefined and floating counts as undefined. Expecting 1x0 gives x = 010
    // and defined = 101: an actual 1x0 matches, while 110 fails because its undefined mask is 000.
    const uint64_t x = expected.undefinedBits & mask, z = expected.floatingBits & mask & ~x;
    const uint64_t defined = mask & ~x & ~z;
    return (actual.undefinedBits & mask) == x && (actual.floatingBits & mask & ~actual.undefinedBits) == z &&
           ((actual.bits ^ expected.bits) & defined) == 0;
}

std::string driversOfUndefined(const Kernel& kernel, const std::vector<NetId>& nets) {
    for (NetId net : nets) {
        if (kernel.level(net) != Level::Undefined) continue;
        std::vector<std::string> owners;
        // Only drivers as strong as the net's resolved state are named; others had no part in the
        // conflict.
        for (DriverId d = 0; d < static_cast<DriverId>(kernel.driverCount()); ++d)
            if (kernel.driverNet(d) == net && kernel.driverValue(d).strength == kernel.state(net).strength)
                owners.push_back(kernel.driverOwner(d));
        // A net that thousands of stimuli fight over names the first few.
        constexpr size_t kNamed = 4;
        const size_t named = owners.size() > kNamed ? kNamed : owners.size();
        std::string text;
        for (size_t i = 0; i < named; ++i)
            text += (i == 0 ? "" : i + 1 == owners.size() ? " and " : ", ") + owners[i];
        // Three owners read "A, B and C"; six read "A, B, C, D and 2 more".
        if (owners.size() > named) text += " and " + std::to_string(owners.size() - named) + " more";
        return owners.empty() ? std::string() : " (driven by " + text + ")";
    }
    return {};
}

std::string windowText(Picoseconds from, Picoseconds to) {
    return "from " + formatTime(from) + " to " + formatTime(to);
}

std::string valueText(const LevelValue& value, size_t width, int radix) {
    const uint64_t mask = widthMask(width);
    const uint64_t x = value.undefinedBits & mask, z = value.floatingBits & mask & ~x;
    if (width == 1) return x ? "x" : z ? "z" : (value.bits & 1) ? "1" : "0";
    std::string digits;
    if ((x | z) == 0 && radix == 10) return std::to_string(value.bits & mask);
    if ((x | z) == 0 && radix == 16) {
        // As many digits as the bus has: 0x05 on eight nets.
        for (size_t i = (width + 3) / 4; i-- > 0;) digits.push_back("0123456789ABCDEF"[(value.bits >> (4 * i)) & 15]);
        return "0x" + digits;
    }
    // Reached for radix 2, and for a bus with an x or z whatever the radix, for example 0b0x01.
    for (size_t i = width; i-- > 0;) {
        const uint64_t b = uint64_t{1} << i;
        digits.push_back(x & b ? 'x' : z & b ? 'z' : value.bits & b ? '1' : '0');
    }
    return "0b" + digits;
}

}  // namespace velmo::testbench
