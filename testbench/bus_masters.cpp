/*
 * Turns the bench's I2C, SPI and UART lines into circuit elements, and gives the lines that expect
 * something a check that fails until a result arrives. The masters share one Report, which passes
 * their messages and open or idle notices to the observer and routes each result to its check by
 * bench line number. The circuit ends up owning the elements, the checks and the Report.
 */
#include "testbench/bus_masters.h"

#include <algorithm>
#include <map>

#include "testbench/bench_run.h"
#include "testbench/bus_report.h"
#include "testbench/i2c_master.h"
#include "testbench/spi_master.h"
#include "testbench/uart_port.h"

namespace velmo::testbench {

namespace {

// The verdict a master hands in for its bench line; a line whose
// transaction never came (the run ended first) fails.
class BusCheck final : public BenchCheck {
public:
    BusCheck(int lineNumber, std::string what) : what_(std::move(what)) { line = lineNumber; }

    // `reached` is used only while no result has come in; after that the time shown is the one
    // given to set(), so "0x5A" at 1.5us reads "0x5A at 1.5us".
    CheckVerdict verdict(Picoseconds reached) const override {
        if (!done_) return {false, what_, "the transaction", "none: the run ended at " + formatTime(reached)};
        return {passed_, what_, expected_, actual_ + " at " + formatTime(at_)};
    }

    // A repeated call overwrites the earlier result, so the last one counts.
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
        // A line without a check, such as an SPI transfer with no miso, has its result dropped
        // here.
        const auto found = checks.find(line);
        if (found != checks.end()) found->second->set(passed, expected, actual, at);
    }

    // Not owned: the circuit's list holds the checks, which must outlive any busCheck call.
    std::map<int, BusCheck*> checks;   // by bench line

private:
    PartObserver& observer_;
};

}  // namespace

void placeBusMasters(const BenchFile& bench, const std::function<NetId(const std::string&)>& net,
                     PartObserver& observer, BenchCircuit& circuit) {
    Kernel& kernel = circuit.kernel;
    auto report = std::make_unique<Report>(observer);
    auto check = [&](int line, const std::string& command, const std::string& text) {
        auto c = std::make_unique<BusCheck>(line, command + " " + text);
        // Line numbers must be unique among these checks: a second one would take over the entry
        // and leave the first to fail without a result.
        report->checks[line] = c.get();
        circuit.checks.push_back(std::move(c));
    };
    for (const I2cMasterLine& m : bench.all<I2cMasterLine>()) {
        for (const I2cTransaction& t : m.transactions) check(t.line, ".i2c", t.text);
        circuit.elements.push_back(std::make_unique<I2cMaster>(kernel, m, net(m.sda), net(m.scl), *report));
    }
    for (const SpiMasterLine& m : bench.all<SpiMasterLine>()) {
        for (const SpiTransfer& t : m.transfers) {
            if (!t.miso.empty()) check(t.line, ".spi", t.text);
        }
        circuit.elements.push_back(
            std::make_unique<SpiMaster>(kernel, m, net(m.cs), net(m.sck), net(m.mosi), net(m.miso), *report));
    }
    for (const UartPortLine& p : bench.all<UartPortLine>()) {
        for (const UartExpect& e : p.expects) check(e.line, ".uart", e.text);
        // -1 marks a side the port leaves out; net() would make a net for the empty name.
        const NetId tx = p.tx.empty() ? -1 : net(p.tx);
        const NetId rx = p.rx.empty() ? -1 : net(p.rx);
        circuit.elements.push_back(std::make_unique<UartPort>(kernel, p, tx, rx, bench.stop, *report));
    }
    std::stable_sort(circuit.checks.begin(), circuit.checks.end(),
                     [](const auto& a, const auto& b) { return a->line < b->line; });
    // Moving the pointer leaves the Report at its address, so the reference handed to the masters
    // still holds.
    circuit.busReport = std::move(report);
}

}  // namespace velmo::testbench
