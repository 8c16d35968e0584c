// The engine's view of the simulator. Everything a script needs from outside
// (pins, time, callbacks, node voltages, part properties, the log) goes
// through this interface, so the engine runs the same against the simulator
// model and against a test host.
#pragma once

#include <string>

namespace velmo {

// How a pin is driven. DRIVE_CODE(name, code, script constant): the codes
// 0 to 4 are the drive-strength constants a script assigns; 5 and 6 are
// what an ordinary number drives.
#define VELMO_DRIVE_CODES(DRIVE_CODE)      \
    DRIVE_CODE(StrongLow, 0, "SLO")        \
    DRIVE_CODE(StrongHigh, 1, "SHI")       \
    DRIVE_CODE(Floating, 2, "FLT")         \
    DRIVE_CODE(WeakLow, 3, "WLO")          \
    DRIVE_CODE(WeakHigh, 4, "WHI")         \
    DRIVE_CODE(Low, 5, nullptr)            \
    DRIVE_CODE(High, 6, nullptr)

enum class DriveCode : int {
#define VELMO_DRIVE_CODE_ENUM(name, code, constant) name = code,
    VELMO_DRIVE_CODES(VELMO_DRIVE_CODE_ENUM)
#undef VELMO_DRIVE_CODE_ENUM
};

// Whether the drive takes the pin towards high (AFTER t1 delays these).
inline bool drivesHigh(DriveCode code) {
    return code == DriveCode::StrongHigh || code == DriveCode::WeakHigh || code == DriveCode::High;
}

class Host {
public:
    virtual ~Host() = default;
    // Current level of the pin (1 high, 0 low, -1 no valid level); `previous`
    // receives the level just before the event being served.
    virtual int readPin(int pin, int& previous) = 0;
    // `code` is a DriveCode: 0 strong low, 1 strong high, 2 floating,
    // 3 weak low, 4 weak high, 5 logic 0, 6 logic 1.
    virtual void drivePin(int pin, int code) = 0;
    // Enter the engine again `delay` seconds from now with this id.
    virtual void setCallback(double delay, int id) = 0;
    // Time of the simulator call being served, in seconds.
    virtual double timeNow() = 0;
    virtual double tdScale();                               // 1.0
    virtual double nodeVoltage(int node);                   // 0.0
    virtual void requestBreak(double time);                 // does nothing
    virtual double nodeCurrent(int output);                 // 0.0
    virtual double nodeVoltageAt(int node, double time);    // nodeVoltage(node)
    virtual double nodeVoltageLive(int node);               // nodeVoltage(node)
    virtual bool getProperty(const std::string& name, std::string& text) = 0;
    // One log line, printed exactly as given ('%' is not a format character).
    virtual void logMessage(const std::string& text) = 0;
};

}  // namespace velmo
