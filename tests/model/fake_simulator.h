// A stand-in for the simulator: a placed part with properties, digital pins
// and analogue nodes, a digital circuit that queues callbacks, and an
// analogue circuit that keeps every matrix and right-hand-side contribution
// separately. Everything the model does to them is recorded as text or
// numbers the tests compare.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/hdl_model.h"
#include "model/script_source.h"
#include "model/simulator_interfaces.h"

namespace velmo::testing {

inline std::string formatMessage(const char* format, va_list args) {
    char buffer[2048];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

// Drives are journalled as "Q0 <- level 1 @1000" and "Q0 <- state 15 @1000".
class FakePin final : public DigitalPin {
public:
    FakePin(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}

    int stateCode = 0;   // the simulator's state code (two low bits: 3 high, 1 low)
    bool rising = false;
    bool falling = false;

    // level: 1 high, 0 low, -1 undefined.
    void set(int level) {
        const int before = stateCode & 3;
        stateCode = level == 1 ? 3 : level == 0 ? 1 : 0;
        rising = before == 1 && level == 1;
        falling = before == 3 && level == 0;
    }

    int state() override { return stateCode; }
    bool isRising() override { return rising; }
    bool isFalling() override { return falling; }
    void driveLevel(int64_t timePs, bool level) override {
        journal_.push_back(name_ + " <- level " + (level ? "1" : "0") + " @" + std::to_string(timePs));
    }
    void driveState(int64_t timePs, int state) override {
        journal_.push_back(name_ + " <- state " + std::to_string(state) + " @" + std::to_string(timePs));
    }

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

struct Message {
    std::string kind;     // "log", "warning" or "error"
    std::string format;   // the format the model passed
    std::string text;     // the formatted line
};

class FakePart : public PartInstance {
public:
    std::map<std::string, std::string> properties;
    std::map<std::string, int> nodes;       // analogue pin -> solver node
    std::vector<Message> messages;
    std::vector<std::string> drives;        // journal of every pin drive
    std::vector<std::string> pinQueries;    // names asked for through digitalPin
    int propertyReads = 0;

    void addPins(std::initializer_list<const char*> names) {
        for (const char* n : names) addPin(n);
    }
    void addPin(const std::string& name) { pins_[name] = std::make_unique<FakePin>(name, drives); }
    FakePin& pin(const std::string& name) { return *pins_.at(name); }

    // Properties HDL, HDL1, ... holding the script in Base64.
    void setScript(const std::string& script) {
        std::vector<PropertyLine> lines;
        std::string error;
        encodeScriptProperties(script, HdlEncoding::Base64, 1000, lines, error);
        for (const PropertyLine& line : lines) properties[line.name] = line.value;
    }

    std::vector<std::string> texts(const std::string& kind) const {
        std::vector<std::string> out;
        for (const Message& m : messages)
            if (m.kind == kind) out.push_back(m.text);
        return out;
    }
    std::vector<std::string> allTexts() const {
        std::vector<std::string> out;
        for (const Message& m : messages) out.push_back(m.kind + ": " + m.text);
        return out;
    }

    const char* propertyText(const char* name, int) override {
        ++propertyReads;
        auto it = properties.find(name);
        return it == properties.end() ? nullptr : it->second.c_str();
    }
    int analogNode(const char* pinName, int) override {
        auto it = nodes.find(pinName);
        return it == nodes.end() ? 0 : it->second;
    }
    DigitalPin* digitalPin(const char* pinName, int) override {
        pinQueries.push_back(pinName);
        auto it = pins_.find(pinName);
        return it == pins_.end() ? nullptr : it->second.get();
    }
    void logMessage(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        record("log", format, args);
        va_end(args);
    }
    void warningMessage(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        record("warning", format, args);
        va_end(args);
    }
    void errorMessage(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        record("error", format, args);
        va_end(args);
    }

private:
    void record(const char* kind, const char* format, va_list args) {
        messages.push_back({kind, format, formatMessage(format, args)});
    }

    std::map<std::string, std::unique_ptr<FakePin>> pins_;
};

struct ScheduledCallback {
    int64_t timePs;
    IDSIMMODEL* model;
    int32_t id;
};

class FakeDigitalCircuit : public DigitalCircuit {
public:
    std::optional<double> scale;   // what systemValue writes; nothing when unset
    std::vector<ScheduledCallback> pending;

    void systemValue(double* value, int) override {
        if (scale) *value = *scale;
    }
    void scheduleCallback(int64_t timePs, IDSIMMODEL* model, int32_t id) override {
        pending.push_back({timePs, model, id});
    }
};

struct Contribution {
    int row;      // node of the RHS entry, or matrix row
    int column;   // matrix column; -1 for a RHS entry
    double value;
};

// Equal up to rounding in the last digits.
inline bool operator==(const Contribution& a, const Contribution& b) {
    return a.row == b.row && a.column == b.column && std::fabs(a.value - b.value) <= 1e-12 * std::fabs(b.value);
}
inline void PrintTo(const Contribution& c, std::ostream* out) {
    *out << (c.column < 0 ? "RHS[" + std::to_string(c.row) + "]"
                          : "G[" + std::to_string(c.row) + "][" + std::to_string(c.column) + "]")
         << " += " << c.value;
}

class FakeAnalogCircuit : public AnalogCircuit {
public:
    std::vector<double> timepoints;

    // Every element handed out is a fresh cell, so each addition the model
    // makes stays visible on its own.
    double* rhsElement(int node) override { return &cells_.emplace_back(Cell{node, -1, 0.0}).value; }
    double* matrixElement(int row, int column) override {
        return &cells_.emplace_back(Cell{row, column, 0.0}).value;
    }
    void requestTimepoint(double time) override { timepoints.push_back(time); }

    void clear() { cells_.clear(); }
    std::vector<Contribution> contributions() const {
        std::vector<Contribution> out;
        for (const Cell& c : cells_)
            if (c.value != 0) out.push_back({c.row, c.column, c.value});
        return out;
    }
    double matrix(int row, int column) const { return sum(row, column); }
    double rhs(int node) const { return sum(node, -1); }

private:
    struct Cell {
        int row;
        int column;
        double value;
    };
    double sum(int row, int column) const {
        double total = 0;
        for (const Cell& c : cells_)
            if (c.row == row && c.column == column) total += c.value;
        return total;
    }
    std::deque<Cell> cells_;
};

// A part placed on the fake simulator. `deliverUntil` plays the digital
// simulator's queue: due callbacks in time order (ties in request order).
struct SimulatedPart {
    FakePart part;
    FakeDigitalCircuit digital;
    FakeAnalogCircuit analog;
    HdlModel model;

    struct Device {
        const char* text = "RODUVU";
        bool mixed = true;
    };
    explicit SimulatedPart(Device device) : model(device.text, device.mixed) {}
    SimulatedPart(const std::string& script, std::initializer_list<const char*> pins, const char* device = "RODUVU")
        : model(device, true) {
        part.setScript(script);
        part.addPins(pins);
    }

    void setupDigital() { model.setup(&part, &digital); }
    void setupAnalog() { model.setup(&part, &analog); }

    void deliverUntil(int64_t timePs) {
        for (;;) {
            auto due = std::min_element(digital.pending.begin(), digital.pending.end(),
                                        [](const ScheduledCallback& a, const ScheduledCallback& b) {
                                            return a.timePs < b.timePs;
                                        });
            if (due == digital.pending.end() || due->timePs > timePs) return;
            const ScheduledCallback c = *due;
            digital.pending.erase(due);
            c.model->callback(c.timePs, c.id);
        }
    }

    // An input change: the pin takes the level and the model is told at t.
    void input(const char* pin, int level, int64_t timePs) {
        deliverUntil(timePs);
        FakePin& p = part.pin(pin);
        p.set(level);
        model.simulate(timePs, 0);
        p.rising = p.falling = false;
    }
};

}  // namespace velmo::testing
