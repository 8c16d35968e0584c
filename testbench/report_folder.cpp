/*
 * Turns bench runs into a report folder: it names each VCD, reads the waveforms back from it, and
 * writes the GTKWave save file and index.html. The folder must exist before a bench writes its VCD
 * there, and a report is completed only once that VCD is written. Waveforms reach the report
 * through the file alone, so a VCD that cannot be read adds an error to the report and leaves the
 * bench's status as it was.
 */
#include "testbench/report_folder.h"

#include <cctype>
#include <filesystem>
#include <fstream>

#include "testbench/report/gtkw_file.h"
#include "testbench/report_marks.h"

namespace velmo::testbench {

namespace {

// Rows of waveforms per bench: more is a wall no one reads; a bench with
// more nets shows those its checks read first.
constexpr size_t kMaxRows = 48;

}  // namespace

std::string reportVcdPath(const std::string& dir, const std::string& benchPath, size_t index) {
    std::string name = std::filesystem::path(benchPath).stem().string();
    for (char& c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) c = '_';
    return (std::filesystem::path(dir) / (std::to_string(index + 1) + "-" + name + ".vcd")).string();
}

// Reads the VCD twice: first the definitions, to choose signals by name, then the changes of the
// chosen ones. The report is not modified until both reads succeed.
bool loadReportWaves(report::BenchReport& report, const BenchFile& bench, const std::string& vcdPath,
                     std::string& error) {
    report::WaveFile header;
    {
        std::ifstream in(vcdPath, std::ios::binary);
        if (!in || !report::readWaveFile(in, {}, {}, header, error)) {
            error = vcdPath + ": " + (in ? error : "cannot read the VCD file");
            return false;
        }
    }
    std::vector<std::string> names;
    for (const report::WaveSignal& s : header.signals) names.push_back(s.scope + "." + s.name);
    const std::vector<std::string> chosen = reportSignals(bench, names, kMaxRows);
    // A new stream starts from the top again. The windows are worked out from the report as it
    // stands here, so what they depend on must be filled in earlier.
    std::ifstream in(vcdPath, std::ios::binary);
    report::WaveFile waves;
    if (!in || !report::readWaveFile(in, chosen, report::reportWindows(report), waves, error)) {
        error = vcdPath + ": " + (in ? error : "cannot read the VCD file");
        return false;
    }
    // In the order chosen: the checked signals first.
    report.waves.timescale = waves.timescale;
    report.waves.end = waves.end;
    report.waves.signals.clear();
    for (const std::string& name : chosen)
        for (report::WaveSignal& s : waves.signals)
            if (s.scope + "." + s.name == name) {
                report.waves.signals.push_back(std::move(s));
                break;
            }
    // Runs parallel to `signals`, one entry per signal kept, so it is sized after the loop.
    report.radix.assign(report.waves.signals.size(), "d");
    return true;
}

bool makeReportFolder(const std::string& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A folder that already exists is not an error to create_directories.
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        error = dir + ": cannot make the report folder";
        return false;
    }
    return true;
}

void completeReport(report::BenchReport& report, const BenchFile& bench, const BenchOutcome& outcome,
                    double seconds, const std::string& vcdPath) {
    switch (outcome.status) {
    case BenchOutcome::Status::Passed: report.status = report::BenchReport::Status::Passed; break;
    case BenchOutcome::Status::Failed: report.status = report::BenchReport::Status::Failed; break;
    case BenchOutcome::Status::SetupError: report.status = report::BenchReport::Status::Error; break;
    }
    report.seconds = seconds;
    // The bench never ran, so there are no waveforms to read back.
    if (outcome.status == BenchOutcome::Status::SetupError) return;
    std::string error;
    if (!loadReportWaves(report, bench, vcdPath, error)) report.errors.push_back(error);
}

bool writeGtkwSave(const std::string& vcdPath, Picoseconds stop, const std::vector<report::CheckMark>& checks) {
    report::WaveFile header;
    std::string error;
    std::ifstream in(vcdPath, std::ios::binary);
    if (!in || !report::readWaveFile(in, {}, {}, header, error)) return false;
    std::vector<int64_t> failures;
    // A failed check with a negative start gets no marker.
    for (const report::CheckMark& c : checks)
        if (!c.passed && c.from >= 0) failures.push_back(c.from);
    std::ofstream out(report::gtkwPathFor(vcdPath), std::ios::binary);
    report::writeGtkwSave(out, vcdPath, header, stop, failures);
    // Closing flushes the buffer, so the result also covers a late write failure.
    out.close();
    return static_cast<bool>(out);
}

bool writeReportFolder(const std::string& dir, const std::vector<report::BenchReport>& benches,
                       const std::string& title, std::string& error) {
    const std::string page = (std::filesystem::path(dir) / "index.html").string();
    std::ofstream out(page, std::ios::binary);
    if (!out) {
        error = page + ": cannot write the report";
        return false;
    }
    report::writeHtmlReport(out, benches, title);
    out.close();
    if (!out) {
        error = page + ": writing the report failed";
        return false;
    }
    return true;
}

}  // namespace velmo::testbench
