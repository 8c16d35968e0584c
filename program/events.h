// Event ids and callback id spaces.
#pragma once

#include <cstdint>

namespace velmo {

// The event ids a run is delivered with, as EVTID holds them. Every id that
// a script can name is predefined as the constant of that name.
// EVENT_ID(name, script name, id)
#define VELMO_EVENT_IDS(EVENT_ID)               \
    EVENT_ID(Any, "EI_ANY", 0)                  \
    EVENT_ID(Boot, "EI_BOOT", -1)               \
    EVENT_ID(Settle, "EI_SETTLE", -2)           \
    EVENT_ID(Input, "EI_INPUT", -3)             \
    EVENT_ID(Callback, "EI_CALLBACK", -4)       \
    EVENT_ID(I2cStart, "EI_I2CSTART", -10)      \
    EVENT_ID(I2cWrite, "EI_I2CWRITE", -11)      \
    EVENT_ID(I2cRead, "EI_I2CREAD", -12)        \
    EVENT_ID(I2cStop, "EI_I2CSTOP", -13)        \
    EVENT_ID(SpiStart, "EI_SPISTART", -14)      \
    EVENT_ID(SpiData, "EI_SPIDATA", -15)        \
    EVENT_ID(SpiStop, "EI_SPISTOP", -16)        \
    EVENT_ID(UartRx, "EI_UARTRX", -17)

namespace EventIds {
#define VELMO_EVENT_ID_CONSTANT(name, scriptName, id) inline constexpr int32_t name = id;
VELMO_EVENT_IDS(VELMO_EVENT_ID_CONSTANT)
#undef VELMO_EVENT_ID_CONSTANT
// The analogue timepoint: no script name, and ON EVENT for any event does
// not take it.
inline constexpr int32_t Timepoint = -5;
}  // namespace EventIds

// Callback id spaces: script timers use 1..MaxTimerId (and
// EventIds::Callback); the engine's own callbacks carry one of these tags
// in the top byte, over a counter in the low 24 bits.
namespace CallbackIds {
inline constexpr int32_t MaxTimerId = 0xFFFFFF;
inline constexpr int32_t CounterMask = 0xFFFFFF;
inline constexpr uint32_t TagMask = 0xFF000000u;
inline constexpr int32_t SleepTag = 0x10000000;
inline constexpr int32_t DelayedDriveTag = 0x20000000;
inline constexpr int32_t UartSampleTag = 0x30000000;

inline int32_t make(int32_t tag, int32_t counter) { return (counter & CounterMask) | tag; }
inline int32_t tagOf(int32_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id) & TagMask); }
}  // namespace CallbackIds

}  // namespace velmo
