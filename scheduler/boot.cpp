// Boot: the clocks, the start value of every declared variable, the serial
// engines, and the delivery of EI_BOOT.
#include "scheduler/boot.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "buses/bus_slaves.h"
#include "buses/uart.h"
#include "program/number.h"
#include "interpreter/assign.h"
#include "program/value.h"
#include "scheduler/part_state.h"
#include "scheduler/run_cycle.h"

namespace velmo {

namespace {

void seedFromClocks(Runtime& rt) {
    const std::time_t wall = std::time(nullptr);
    rt.bootTime = static_cast<int64_t>(wall);
    const uint64_t t = static_cast<uint64_t>(rt.bootTime);
    const uint64_t c = static_cast<uint64_t>(std::clock());
    const uint64_t y = t ^ (t << 5);
    rt.script.randomSeed = static_cast<uint32_t>(((c ^ (y << 4)) & 0x7FFF) + 1);
}

// Outcome of looking at a property variable's part property.
enum class PropertyValue { Taken, UseDefault, Bad };

PropertyValue readProperty(Runtime& rt, int32_t index) {
    const Variable& var = rt.program.variables[index];
    const std::string& property = var.pinName.empty() ? var.name : var.pinName;
    std::string text;
    // Absent, empty and unfilled template values ("<VALUE>") fall back to
    // the script's default.
    if (!rt.host->getProperty(property, text) || text.empty() || text[0] == '<')
        return PropertyValue::UseDefault;
    double value = 0;
    if (!parsePropertyNumber(text, kPropertyVariable, value)) {
        rt.runError = std::make_unique<Diagnostic>(
            Diagnostic{-1, DiagnosticId::RunError, "property " + property + " has a bad value '" + printableText(text) + "'"});
        return PropertyValue::Bad;
    }
    storeElement(rt, index, 0, Value::ofNumber(value), Timing{}, 0);
    return PropertyValue::Taken;
}

// The default value is assigned as the statement `NAME = init` would be.
bool assignDefault(Runtime& rt, int32_t index) {
    const Expr& init = *rt.program.variables[index].init;
    Expr target;
    target.kind = Expr::Var;
    target.var = index;
    target.line = init.line;
    return assign(rt, target, &init, nullptr, Timing{}, init.line);
}

bool initialiseVariables(Runtime& rt) {
    for (int32_t index : rt.program.declarations) {
        if (rt.program.variables[index].isProperty) {
            const PropertyValue outcome = readProperty(rt, index);
            if (outcome == PropertyValue::Bad) return false;
            if (outcome == PropertyValue::Taken) continue;
        }
        if (rt.program.variables[index].init && !assignDefault(rt, index)) return false;
    }
    return true;
}

}  // namespace

bool bootProgram(PartState& part) {
    Runtime& rt = part.rt;
    rt.runError.reset();
    seedFromClocks(rt);
    if (!initialiseVariables(rt)) {
        part.runDrives().clear();
        return false;
    }
    rt.runState = RunState::Idle;
    if (rt.program.i2c.declared) i2cBoot(rt, part.buses.i2c);
    if (rt.program.spi.declared) spiBoot(rt);
    if (rt.program.uart.declared) uartBoot(rt, part.buses.uart);
    rt.pc = 0;
    return runEvent(part, EventIds::Boot);
}

}  // namespace velmo
