/*
 * Plays a script against a picosecond clock, with pending callbacks in a set ordered by due time
 * and then by request order. A step first delivers what is due, then moves the clock and calls the
 * engine. ok() takes each result, keeps the first error and queues the callbacks requested during
 * the call. The clock must therefore stand at the call's time beforehand, as delays count from it.
 * Once an error is held, deliveries and the steps that begin with them refuse to run.
 */
#include "tests/support/timeline.h"

#include <algorithm>
#include <cmath>

#include "program/numeric.h"

namespace velmo::testing {

namespace {
int64_t toPs(double seconds) { return toInt64(std::round(seconds * 1e12)); }
}  // namespace

std::string formatTime(int64_t ps) {
    if (ps == 0) return "0";
    static const std::pair<int64_t, const char*> units[] = {
        {1000000000000, ""}, {1000000000, "m"}, {1000000, "u"}, {1000, "n"}, {1, "p"}};
    // The first unit that divides evenly wins: 1,500,000 ps leaves a remainder for s, m and u, but
    // divides by 1000, giving 1500n.
    for (const auto& [size, suffix] : units)
        if (ps % size == 0) return std::to_string(ps / size) + suffix;
    return std::to_string(ps) + "p";
}

Timeline::Timeline(const std::string& script, std::map<std::string, std::string> properties) {
    host.properties = std::move(properties);
    std::string message;
    compiled_ = engine.compile(script, message);
    if (!compiled_) error_ = message;
}

int Timeline::pin(const std::string& name) const {
    const auto& names = engine.pinNames();
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

bool Timeline::ok(bool result, const std::string& message) {
    // failed() tests for a non-empty error_, so a failure without a message needs a substitute
    // text to count as one.
    if (!result && error_.empty()) error_ = message.empty() ? "(failed without a message)" : message;
    collectRequests();
    return result;
}

void Timeline::setNow(int64_t ps) {
    now_ = ps;
    host.now = static_cast<double>(ps) * 1e-12;
}

void Timeline::collectRequests() {
    // The simulator counts a delay in whole picoseconds from the call.
    for (; requestsSeen_ < host.callbacks.size(); ++requestsSeen_) {
        const auto& request = host.callbacks[requestsSeen_];
        const int64_t delay = std::max<int64_t>(toInt64(request.delay / 1e-12), 0);
        // Comparing with the room left avoids signed overflow; a delay too long for the clock
        // becomes due at INT64_MAX.
        const int64_t due = delay > INT64_MAX - now_ ? INT64_MAX : now_ + delay;
        queue_.insert({due, nextOrder_++, request.id});
    }
}

bool Timeline::deliverBefore(int64_t ps, bool inclusive) {
    // The queue is read afresh on each pass, because a callback may request another that falls
    // inside the same window.
    while (!failed() && !queue_.empty() &&
           (queue_.begin()->time < ps || (inclusive && queue_.begin()->time == ps))) {
        const Due due = *queue_.begin();
        queue_.erase(queue_.begin());
        setNow(due.time);
        host.settlePins();
        std::string message;
        if (!ok(engine.onCallback(host, due.id, message), message)) return false;
    }
    return !failed();
}

bool Timeline::boot() {
    if (failed()) return false;
    std::string message;
    return ok(engine.boot(host, message), message);
}

bool Timeline::input(double t, const PinLevels& levels) {
    const int64_t ps = toPs(t);
    if (!deliverBefore(ps, false)) return false;
    setNow(ps);
    host.settlePins();
    for (const auto& [name, level] : levels) {
        // setPin indexes with the number it gets, so an unknown name has to stop here, before -1
        // reaches it.
        if (pin(name) < 0) return ok(false, "the script has no pin " + name);
        host.setPin(pin(name), level);
    }
    std::string message;
    return ok(engine.onInputChange(host, message), message);
}

bool Timeline::runUntil(double t) {
    const int64_t ps = toPs(t);
    if (!deliverBefore(ps, true)) return false;
    setNow(ps);
    return true;
}

bool Timeline::play(const std::vector<Step>& steps) {
    if (!engine.hasNodes() && !boot()) return false;
    for (const Step& step : steps) {
        const bool ok = step.pins.empty() ? runUntil(step.time) : input(step.time, step.pins);
        if (!ok) return false;
    }
    return true;
}

bool Timeline::load(double t, bool live) {
    const int64_t ps = toPs(t);
    if (!deliverBefore(ps, false)) return false;
    setNow(ps);
    // Has to follow setNow, which would overwrite it with the rounded time.
    host.now = t;   // the solver's time, not rounded
    std::string message;
    return ok(engine.runAt(host, t, message, live), message);
}

bool Timeline::accept(double t) {
    if (!load(t, true)) return false;
    engine.commit(host);
    // Picks up requests recorded during the commit, which ok() ran too early to see.
    collectRequests();
    return true;
}

Lines Timeline::log() const {
    Lines lines;
    for (const auto& line : host.log) lines.push_back(formatTime(toPs(line.time)) + " " + line.text);
    return lines;
}

Lines Timeline::drives() const {
    Lines lines;
    for (const auto& drive : host.drives) {
        const auto& names = engine.pinNames();
        const std::string name = drive.pin >= 0 && drive.pin < static_cast<int>(names.size())
                                     ? names[drive.pin] : std::to_string(drive.pin);
        lines.push_back(formatTime(toPs(drive.time)) + " " + name + "=" + std::to_string(drive.code));
    }
    return lines;
}

}  // namespace velmo::testing
