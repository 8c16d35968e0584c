/*
 * Refuses a .global line without nodes and drops each name once line.name has accepted it.
 */
#include "testbench/global_line.h"

namespace velmo::testbench {

bool readGlobal(BenchLine& line, BenchFile&) {
    if (line.atEnd()) return line.fail(".global wants the nodes it names, e.g. .global vdd");
    for (std::string node; !line.atEnd();)
        if (!line.name(node, "a global node")) return false;
    return true;
}

}  // namespace velmo::testbench
