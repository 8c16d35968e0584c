/*
 * Places a stimulus line of any of the four kinds on its net or the nets of its bus. The values
 * are first checked against the number of nets, and a clock against a budget shared by the bench's
 * clocks. Only then are the drivers registered and the stimulus handed to the kernel, so a refused
 * line leaves neither behind.
 */
#include "testbench/lines/stimulus_placement.h"

#include "testbench/circuit/stimuli.h"

namespace velmo::testbench {

namespace {

// The periods of every clock up to the stop time.
struct ClockBudget {
    uint64_t periods = 0;
};

// A clock asked to tick billions of times would hold the run for hours:
// the clocks of a bench change at most kMaxClockEdges times in all.
bool withinClockBudget(Placement& circuit, const StimulusLine& s) {
    // Kept in the placement's state, so the sum carries over from one clock line to the next.
    uint64_t& clockPeriods = circuit.state<ClockBudget>().periods;
    // A clock that starts after the stop time never ticks in the run and uses none of the budget.
    if (s.delay > circuit.bench().stop) return true;
    // The period must not be 0 here. With a stop of 100n, no delay and a period of 10n this gives
    // 11; a COUNT of 3 brings it down to 3.
    uint64_t periods = static_cast<uint64_t>((circuit.bench().stop - s.delay) / s.period) + 1;
    if (s.count >= 0 && static_cast<uint64_t>(s.count) < periods) periods = static_cast<uint64_t>(s.count);
    clockPeriods += periods;
    // A period has two changes, hence half the limit.
    if (clockPeriods <= kMaxClockEdges / 2) return true;
    static_assert(kMaxClockEdges == 100000000, "the message below names the limit");
    return circuit.fail(s.line,
                        "this clock changes " + std::to_string(2 * periods) +
                            " times up to the stop time, and a bench's clocks may change at most 100,000,000 "
                            "times in all; give it a longer period or a COUNT, or shorten .tran");
}

}  // namespace

bool placeStimulusLine(const ParsedLine& line, Placement& circuit) {
    const StimulusLine& s = recordOf<StimulusLine>(line);
    std::vector<NetId> nets;
    if (const Placement::Bus* bus = circuit.bus(s.target)) {
        if (s.kind == StimulusLine::Kind::Clock || s.kind == StimulusLine::Kind::Pulse)
            return circuit.fail(s.line, s.target + " is a bus; a clock or pulse drives one net");
        nets = bus->nets;
    } else {
        nets.push_back(circuit.net(s.target));
    }
    // Tested before the width check, which would refuse the same value with a less helpful
    // message.
    if (nets.size() == 1)
        for (const auto& [at, value] : s.steps)
            if (value.bits > 1 && value.undefinedBits == 0 && value.floatingBits == 0)
                return circuit.fail(s.line,
                                    s.target + " is one net: its values are 0, 1, x or z (declare a .bus for numbers)");
    // Shifting a 64-bit value by 64 is undefined, so 64 nets or more take the full mask. Four nets
    // give 15, so 16 is refused.
    const uint64_t limit = nets.size() >= 64 ? ~uint64_t{0} : (uint64_t{1} << nets.size()) - 1;
    for (const auto& [at, value] : s.steps)
        if ((value.bits & ~limit) != 0)
            return circuit.fail(s.line, "the value " + std::to_string(value.bits) + " does not fit in the " +
                                            std::to_string(nets.size()) + " nets of " + s.target);
    if (s.kind == StimulusLine::Kind::Clock && !withinClockBudget(circuit, s)) return false;
    // Indexed by the kind's number, so the names must stand in the order of StimulusLine::Kind.
    static const char* const kinds[] = {".level", ".clock", ".pattern", ".pulse"};
    const std::string owner = kinds[static_cast<int>(s.kind)] + std::string(" on ") + circuit.bench().lineWords(s.line);
    // Open-drain and open-source lines share a net by design.
    if (s.drive == StimulusDrive::Strong || s.drive == StimulusDrive::Weak)
        for (NetId n : nets)
            circuit.benchLineDrives(n, s.line, owner,
                                    s.drive == StimulusDrive::Strong ? Strength::Strong : Strength::Weak,
                                    Level::Undefined);
    auto element = placeStimulus(circuit.kernel(), s, nets, owner);
    if (element) circuit.circuit().elements.push_back(std::move(element));
    return true;
}

}  // namespace velmo::testbench
