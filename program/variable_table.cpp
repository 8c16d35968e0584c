#include "program/variable_table.h"

namespace velmo {

int32_t createVariable(Runtime& rt, const std::string& name, VarClass cls) {
    Variable v;
    v.name = name;
    v.pinName = name;
    v.cls = cls;
    const auto index = static_cast<int32_t>(rt.variables.size());
    rt.variables.push_back(std::move(v));
    rt.names[name] = index;
    return index;
}

}  // namespace velmo
