/*
 * Turns a parsed check record into a check object on the circuit's list. The record's times are
 * first held against the stop time, then a switch on its kind finds the nets, buses, measure or
 * analogue probe it names and hands them to the matching make function. A name that can't be found
 * or a value that doesn't fit returns false before the push, so a refused line adds no check.
 */
#include "testbench/lines/check_placement.h"

#include "testbench/lines/timing_checks.h"
#include "testbench/report/time_text.h"

namespace velmo::testbench {

namespace {

// A check that looks past the stop time could only report that the
// run stopped: the bench is wrong, not the part.
bool withinRun(Placement& circuit, const CheckLine& check) {
    // Without a .tran line there is no stop time to hold the check to, and the message below would
    // have no line to name.
    if (circuit.bench().tranLine == 0) return true;
    Picoseconds last = -1;
    switch (check.kind) {
    case CheckLine::Kind::Value:
    case CheckLine::Kind::Analogue:
    case CheckLine::Kind::Crossing: last = check.at; break;
    case CheckLine::Kind::Defined:
    case CheckLine::Kind::Edges:
    case CheckLine::Kind::Timing:
    case CheckLine::Kind::Minimum:
    // An open window has kEndOfTime as its end, which would be past any ordinary stop, so its
    // start is judged instead. With a stop of 10 us, a window from 5 us with no end passes and one
    // from 12 us is refused.
    case CheckLine::Kind::Maximum: last = check.to == kEndOfTime ? check.from : check.to; break;
    case CheckLine::Kind::Log: last = check.when == CheckLine::When::Any ? -1 : check.time; break;
    case CheckLine::Kind::NoConflict:
    case CheckLine::Kind::Measure: break;   // of the whole run
    }
    // A check exactly at the stop time is still accepted.
    if (last <= circuit.bench().stop) return true;
    return circuit.fail(check.line,
                        "the check looks at " + formatTime(last) + ", after the stop time " +
                            formatTime(circuit.bench().stop) + " of .tran on " +
                            circuit.bench().lineWords(circuit.bench().tranLine),
                        bench_code::kBadCheck);
}

// The check's nets and buses; `oneNet`, when given, refuses a bus with
// why the check reads a net alone.
bool netsOf(Placement& circuit, const CheckLine& check, const char* oneNet, std::vector<CheckTarget>& targets) {
    // Targets are appended in the order of the names. A failure part way leaves the earlier ones
    // in `targets`, so callers must drop the vector when this returns false.
    for (const std::string& name : check.nets) {
        CheckTarget t;
        if (!circuit.target(check.line, name, t)) return false;
        if (oneNet != nullptr && t.nets.size() != 1)
            return circuit.fail(check.line, name + " is a bus; " + oneNet);
        targets.push_back(std::move(t));
    }
    return true;
}

}  // namespace

bool placeCheck(const ParsedLine& line, Placement& circuit) {
    const CheckLine& check = recordOf<CheckLine>(line);
    if (!withinRun(circuit, check)) return false;
    auto targetOf = [&](const std::string& name, CheckTarget& t) { return circuit.target(check.line, name, t); };
    switch (check.kind) {
    case CheckLine::Kind::Value: {
        std::vector<CheckTarget> targets;
        for (const auto& [name, value] : check.values) {
            CheckTarget t;
            if (!targetOf(name, t)) return false;
            // The largest value the nets can hold: 4 nets give 15, so 15 passes and 16 leaves a
            // bit outside the mask. Shifting a 64-bit value by 64 is undefined, hence the separate
            // all-ones mask for 64 nets or more.
            const uint64_t limit = t.nets.size() >= 64 ? ~uint64_t{0} : (uint64_t{1} << t.nets.size()) - 1;
            if ((value.bits & ~limit) != 0)
                return circuit.fail(check.line, "the value " + std::to_string(value.bits) + " does not fit in " + name);
            // One target is pushed per entry of check.values, in the same order, so the two lists
            // can be paired by index.
            targets.push_back(std::move(t));
        }
        circuit.circuit().checks.push_back(makeValueCheck(circuit.kernel(), check, std::move(targets)));
        return true;
    }
    case CheckLine::Kind::Defined: {
        std::vector<CheckTarget> targets;
        if (!netsOf(circuit, check, nullptr, targets)) return false;
        circuit.circuit().checks.push_back(
            makeDefinedCheck(circuit.kernel(), check, std::move(targets), circuit.bench().stop));
        return true;
    }
    case CheckLine::Kind::NoConflict: {
        std::vector<CheckTarget> targets;
        if (!netsOf(circuit, check, nullptr, targets)) return false;
        circuit.circuit().checks.push_back(
            makeNoConflictCheck(circuit.kernel(), circuit.circuit().fights, check, std::move(targets)));
        return true;
    }
    case CheckLine::Kind::Timing: {
        std::vector<CheckTarget> targets;
        if (!netsOf(circuit, check, "a timing check reads one net", targets)) return false;
        circuit.circuit().checks.push_back(
            makeTimingCheck(circuit.kernel(), check, std::move(targets), circuit.bench().stop));
        return true;
    }
    case CheckLine::Kind::Edges: {
        CheckTarget t;
        // Calling front() on an empty list is undefined, so an edge check must arrive here with at
        // least one net.
        if (!targetOf(check.nets.front(), t)) return false;
        if (t.nets.size() != 1)
            return circuit.fail(check.line, check.nets.front() + " is a bus; edges are counted on one net");
        circuit.circuit().checks.push_back(makeEdgeCheck(circuit.kernel(), check, std::move(t), circuit.bench().stop));
        return true;
    }
    case CheckLine::Kind::Log: circuit.circuit().checks.push_back(makeLogCheck(check)); return true;
    case CheckLine::Kind::Measure:
        // The null test has to come first: it guards the call to defines(), and the dereference
        // when the check is made.
        if (!circuit.circuit().measures || !circuit.circuit().measures->defines(check.logText))
            return circuit.fail(check.line, "no .meas line measures " + check.logText, bench_code::kBadCheck);
        circuit.circuit().checks.push_back(makeMeasureCheck(check, *circuit.circuit().measures));
        return true;
    case CheckLine::Kind::Analogue:
    case CheckLine::Kind::Minimum:
    case CheckLine::Kind::Maximum:
    case CheckLine::Kind::Crossing: {
        std::string why;
        const int probe = circuit.analogue().probe(check.signal, why);
        // A negative probe number means failure, and `why` then holds the text for the message.
        if (probe < 0) return circuit.fail(check.line, why);
        // Values at the check's times are solved there, not interpolated.
        if (check.kind == CheckLine::Kind::Analogue) circuit.analogue().needTimepoint(check.at);
        // Both ends of the window become timepoints; a crossing asks for none here.
        if (check.kind == CheckLine::Kind::Minimum || check.kind == CheckLine::Kind::Maximum) {
            circuit.analogue().needTimepoint(check.from);
            circuit.analogue().needTimepoint(check.to);
        }
        circuit.circuit().checks.push_back(makeAnalogueCheck(check, *circuit.circuit().analogue, probe));
        return true;
    }
    }
    return true;
}

}  // namespace velmo::testbench
