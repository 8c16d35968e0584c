/*
 * Adds entries to the variable table; a reused name leads to the new entry, while older indices
 * stay valid.
 */
#include "program/variable_table.h"

namespace velmo {

int32_t createVariable(Program& program, const std::string& name, VarClass cls) {
    Variable v;
    v.name = name;
    v.pinName = name;
    v.cls = cls;
    const auto index = static_cast<int32_t>(program.variables.size());
    program.variables.push_back(std::move(v));
    program.names[name] = index;
    return index;
}

}  // namespace velmo
