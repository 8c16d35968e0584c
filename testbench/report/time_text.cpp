/*
 * Writes a picosecond count in the first unit, from seconds down, that it reaches on either side
 * of zero; 999 reaches none and stays 999ps.
 */
#include "testbench/report/time_text.h"

#include <utility>

#include "velmo/script_text.h"

namespace velmo::testbench {

std::string formatTime(Picoseconds ps) {
    static const std::pair<double, const char*> units[] = {{1e12, "s"}, {1e9, "ms"}, {1e6, "us"}, {1e3, "ns"}};
    if (ps == 0) return "0s";
    for (const auto& [size, unit] : units)
        if (ps >= size || -ps >= size) return scriptNumberText(static_cast<double>(ps) / size) + unit;
    return std::to_string(ps) + "ps";
}

}  // namespace velmo::testbench
