// A host for running scripts without a simulator: pins and properties are
// set by the test, and every drive, callback request, timepoint request and
// log line is recorded with the time it was made.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "velmo/host.h"

namespace velmo::testing {

class TestHost : public Host {
public:
    struct Drive {
        double time;
        int pin;
        int code;
        bool operator==(const Drive&) const = default;
    };
    struct CallbackRequest {
        double time;   // absolute time the callback is due
        int id;
        double delay = 0;   // as requested
    };
    struct LogLine {
        double time;
        std::string text;
    };

    double now = 0;                               // timeNow()
    double scale = 1.0;                           // tdScale()
    std::map<std::string, std::string> properties;
    std::vector<int> levels;                      // current level per pin (-1 if unset)
    std::vector<int> previousLevels;              // level before the current event
    std::vector<double> voltages;                 // nodeVoltage per node
    std::vector<double> liveVoltages;             // nodeVoltageLive per node (empty: as voltages)
    std::vector<double> currents;                 // nodeCurrent per output
    // When set, node voltages follow this waveform instead of `voltages`:
    // nodeVoltage(node) reads it at `now`, nodeVoltageAt(node, t) at t.
    std::function<double(int node, double time)> waveform;

    std::vector<Drive> drives;
    std::vector<CallbackRequest> callbacks;
    std::vector<double> breaks;
    std::vector<LogLine> log;

    // Sets a pin's level for the coming event; its previous level becomes
    // the level it had so far.
    void setPin(int pin, int level);
    // Ends an event: every pin's previous level becomes its current level.
    void settlePins();
    // The log texts only, in order.
    std::vector<std::string> logTexts() const;

    int readPin(int pin, int& previous) override;
    void drivePin(int pin, int code) override;
    void setCallback(double delay, int id) override;
    double timeNow() override { return now; }
    double tdScale() override { return scale; }
    double nodeVoltage(int node) override;
    void requestBreak(double time) override { breaks.push_back(time); }
    double nodeCurrent(int output) override;
    double nodeVoltageAt(int node, double time) override;
    double nodeVoltageLive(int node) override;
    bool getProperty(const std::string& name, std::string& text) override;
    void logMessage(const std::string& text) override { log.push_back({now, text}); }
};

}  // namespace velmo::testing
