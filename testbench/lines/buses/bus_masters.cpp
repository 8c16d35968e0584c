/*
 * Turns the parsed bus masters into elements of the circuit and gives each line that expects
 * something a check. Placing a master first registers its checks, keyed by bench line, then builds
 * the element with the circuit's shared report. The masters call that report, which passes log
 * messages to the observer and files each result in the check of its line. When the checks are
 * judged, one that got no result fails.
 */
#include "testbench/lines/buses/bus_masters.h"

#include <algorithm>
#include <map>

#include "testbench/lines/buses/bus_report.h"
#include "testbench/lines/buses/i2c_master.h"
#include "testbench/lines/buses/spi_master.h"
#include "testbench/lines/buses/uart_port.h"
#include "testbench/report/time_text.h"

namespace velmo::testbench {

namespace {

// The verdict a master hands in for its bench line; a line whose
// transaction never came (the run ended first) fails.
class BusCheck final : public BenchCheck {
public:
    BusCheck(int lineNumber, std::string what) : what_(std::move(what)) { line = lineNumber; }

    CheckVerdict verdict(Picoseconds reached) const override {
        if (!done_) return {false, what_, "the transaction", "none: the run ended at " + formatTime(reached)};
        return {passed_, what_, expected_, actual_ + " at " + formatTime(at_)};
    }

    // A later call for the same line replaces the earlier result, and only the last one is judged.
    void set(bool passed, std::string expected, std::string actual, Picoseconds at) {
        done_ = true;
        passed_ = passed;
        expected_ = std::move(expected);
        actual_ = std::move(actual);
        at_ = at;
    }

private:
    std::string what_;
    bool done_ = false, passed_ = false;
    std::string expected_, actual_;
    Picoseconds at_ = 0;
};

class Report final : public BusReport {
public:
    explicit Report(PartObserver& observer) : observer_(observer) {}

    void busOpen(Picoseconds at, const std::string& master) override { observer_.elementOpen(at, master); }
    void busIdle(const std::string& master) override { observer_.elementIdle(master); }
    void busLog(Picoseconds at, const std::string& master, const std::string& text) override {
        observer_.elementMessage(at, master, text);
    }
    void busCheck(int line, bool passed, const std::string& expected, const std::string& actual,
                  Picoseconds at) override {
        // A line without an entry expects nothing, such as an SPI transfer without miso words, and
        // its result is dropped.
        const auto found = checks.find(line);
        if (found != checks.end()) found->second->set(passed, expected, actual, at);
    }

    // The pointers don't own: the circuit's list of checks does, and it must keep them for as long
    // as a master may report.
    std::map<int, BusCheck*> checks;   // by bench line

private:
    PartObserver& observer_;
};

}  // namespace

namespace {

// The masters' one report, made with the first of them.
Report& reportOf(Placement& circuit) {
    // The cast below relies on busReport holding nothing but the Report made here.
    std::unique_ptr<BusReport>& report = circuit.circuit().busReport;
    if (!report) report = std::make_unique<Report>(circuit.observer());
    return static_cast<Report&>(*report);
}

void expect(Placement& circuit, int line, const std::string& command, const std::string& text) {
    auto c = std::make_unique<BusCheck>(line, command + " " + text);
    // The pointer is taken before the move on the next line empties `c`; the check itself stays
    // where it is when its owner moves.
    reportOf(circuit).checks[line] = c.get();
    circuit.circuit().checks.push_back(std::move(c));
}

}  // namespace

bool placeI2cMaster(const ParsedLine& line, Placement& circuit) {
    const I2cMasterLine& m = recordOf<I2cMasterLine>(line);
    for (const I2cTransaction& t : m.transactions) expect(circuit, t.line, ".i2c", t.text);
    circuit.circuit().elements.push_back(
        std::make_unique<I2cMaster>(circuit.kernel(), m, circuit.net(m.sda), circuit.net(m.scl), reportOf(circuit)));
    return true;
}

bool placeSpiMaster(const ParsedLine& line, Placement& circuit) {
    const SpiMasterLine& m = recordOf<SpiMasterLine>(line);
    // An empty miso list means the answer isn't compared, so such a transfer gets no check that
    // would wait for a result.
    for (const SpiTransfer& t : m.transfers)
        if (!t.miso.empty()) expect(circuit, t.line, ".spi", t.text);
    circuit.circuit().elements.push_back(std::make_unique<SpiMaster>(circuit.kernel(), m, circuit.net(m.cs),
                                                                     circuit.net(m.sck), circuit.net(m.mosi),
                                                                     circuit.net(m.miso), reportOf(circuit)));
    return true;
}

bool placeUartPort(const ParsedLine& line, Placement& circuit) {
    const UartPortLine& p = recordOf<UartPortLine>(line);
    for (const UartExpect& e : p.expects) expect(circuit, e.line, ".uart", e.text);
    // -1 stands for a side the port leaves out, so that no net is made for an empty name.
    const NetId tx = p.tx.empty() ? -1 : circuit.net(p.tx);
    const NetId rx = p.rx.empty() ? -1 : circuit.net(p.rx);
    circuit.circuit().elements.push_back(
        std::make_unique<UartPort>(circuit.kernel(), p, tx, rx, circuit.bench().stop, reportOf(circuit)));
    return true;
}

}  // namespace velmo::testbench
