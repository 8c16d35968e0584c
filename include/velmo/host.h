// The engine's view of the simulator. Everything a script needs from outside
// (pins, time, callbacks, node voltages, part properties, the log) goes
// through this interface, so the engine runs the same against the simulator
// model and against a test host.
#pragma once

#include <string>

namespace velmo {

class Host {
public:
    virtual ~Host() = default;
    // Current level of the pin (1 high, 0 low, -1 no valid level); `previous`
    // receives the level just before the event being served.
    virtual int readPin(int pin, int& previous) = 0;
    // Drive codes: 0 strong low, 1 strong high, 2 floating, 3 weak low,
    // 4 weak high, 5 logic 0, 6 logic 1.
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
