/*
 * Turns a finished bench run into the files that show it: an HTML page, a single plot or a GTKWave
 * save file. loadReportWaves() is the step shared by completeReport() and writePlot(); it reads
 * signals back from the VCD into the report. For the HTML report the folder has to exist before
 * VCD files are written into it, and writeReportFolder() comes last, once the reports are
 * complete. A VCD that cannot be read makes loadReportWaves() and writePlot() return false, while
 * completeReport() adds it to the report's errors.
 */
#include "testbench/report/report_folder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "testbench/bench_codes.h"
#include "testbench/report/gtkw_file.h"
#include "testbench/report/svg_plot.h"
#include "testbench/report/report_marks.h"

namespace velmo::testbench {

namespace {

// Rows of waveforms per bench: more is a wall no one reads; a bench with
// more nets shows those its checks read first.
constexpr size_t kMaxRows = 48;

// A bus is shown in the radix its first .check of a value writes it in
// (0x..., 0b...); in decimal when none does.
std::string writtenRadix(const BenchFile& bench, const std::string& name) {
    // The first check that gives a radix for this name decides, even if a later one writes it
    // differently.
    for (const CheckLine& check : bench.all<CheckLine>())
        for (const auto& [signal, radix] : check.valueRadix)
            if (sameName(signal, name)) return radix == 16 ? "h" : radix == 2 ? "b" : "d";
    return "d";
}

}  // namespace

// The second bench, at index 1, with path tests/my bench.cir gets 2-my_bench.vcd. The number keeps
// two benches with the same stem apart.
std::string reportVcdPath(const std::string& dir, const std::string& benchPath, size_t index) {
    std::string name = std::filesystem::path(benchPath).stem().string();
    for (char& c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) c = '_';
    return (std::filesystem::path(dir) / (std::to_string(index + 1) + "-" + name + ".vcd")).string();
}

bool loadReportWaves(report::BenchReport& report, const BenchFile& bench, const std::string& vcdPath,
                     std::string& error, const std::vector<std::string>& only,
                     const std::vector<report::WaveWindow>& windows) {
    // The VCD is read twice: this pass is for the signal names alone, which the choice of rows
    // below needs before the second pass can load their changes.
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
    std::vector<std::string> chosen;
    for (const std::string& name : only) {
        // V(out) becomes analogue.out, six characters less the V and the two brackets; other names
        // are looked up as bench.NAME.
        const std::string vcdName = name.size() > 3 && (name[0] == 'V' || name[0] == 'v') && name[1] == '(' &&
                                            name.back() == ')'
                                        ? "analogue." + name.substr(2, name.size() - 3)
                                        : "bench." + name;
        const std::string shown = shownBy(vcdName, names);
        if (shown.empty()) {
            error = "no net, bus or node " + name + " in the bench's waveforms";
            return false;
        }
        // Asking for q[0] and q[1] of one bus finds the same vector twice, and it gets a single
        // row.
        if (std::find(chosen.begin(), chosen.end(), shown) == chosen.end()) chosen.push_back(shown);
    }
    // The row limit holds for this automatic choice only; signals named in `only` are all shown.
    if (only.empty()) chosen = reportSignals(bench, names, kMaxRows);
    // A .probe of a name the run has no waveform of is said, not dropped.
    for (const ProbeLine& p : bench.all<ProbeLine>())
        for (size_t i = 0; i < p.signals.size(); ++i)
            if (shownBy(p.signals[i], names).empty())
                report.errors.push_back(bench.where(p.line) + ": error: no net, bus or node " +
                                        p.written[i] + " to show");
    // A fresh stream starts again at the top of the file. Without windows from the caller they are
    // worked out from the report, so the run's data must be in it by now.
    std::ifstream in(vcdPath, std::ios::binary);
    report::WaveFile waves;
    if (!in || !report::readWaveFile(in, chosen, windows.empty() ? report::reportWindows(report) : windows, waves,
                                     error)) {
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
                // `chosen` holds no name twice, so no signal is asked for again after it has been
                // moved away.
                report.waves.signals.push_back(std::move(s));
                break;
            }
    // One radix per signal, at the same index, so this has to follow the final order of the
    // signals.
    report.radix.clear();
    for (const report::WaveSignal& s : report.waves.signals) report.radix.push_back(writtenRadix(bench, s.name));
    return true;
}

bool makeReportFolder(const std::string& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Whether create_directories made anything is not asked, since a folder that already exists is
    // fine; what counts is that a folder is there afterwards.
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        error = dir + ": cannot make the report folder";
        return false;
    }
    return true;
}

void completeReport(report::BenchReport& report, const BenchFile& bench, const BenchOutcome& outcome,
                    double seconds, const std::string& vcdPath) {
    // Both kinds of error look the same in the report, but only a setup error skips the waveforms
    // below; an errored bench still has its VCD read back.
    switch (outcome.status) {
    case BenchOutcome::Status::Passed: report.status = report::BenchReport::Status::Passed; break;
    case BenchOutcome::Status::Failed: report.status = report::BenchReport::Status::Failed; break;
    case BenchOutcome::Status::Errored:
    case BenchOutcome::Status::SetupError: report.status = report::BenchReport::Status::Error; break;
    }
    report.seconds = seconds;
    // The failed checks are drawn with the checks; the rest is said.
    for (const Diagnostic& problem : outcome.problems)
        if (problem.code != bench_code::kCheckFailed) report.errors.push_back(problemLine(problem));
    if (outcome.status == BenchOutcome::Status::SetupError) return;
    std::string error;
    if (!loadReportWaves(report, bench, vcdPath, error)) report.errors.push_back(error);
}

bool writePlot(const std::string& file, report::BenchReport& report, const BenchFile& bench,
               const std::string& vcdPath, const std::vector<std::string>& nets, std::string& error) {
    namespace fs = std::filesystem;
    // The extension is compared as written, so .SVG in capitals is refused.
    const std::string extension = fs::path(file).extension().string();
    if (extension != ".svg" && extension != ".png") {
        error = file + ": --plot writes .svg or .png";
        return false;
    }
#if defined(_WIN32)
    if (extension == ".png") {
        error = file + ": --plot writes SVG on Windows; name a .svg file";
        return false;
    }
#endif
    // The picture is the whole run at about four buckets per pixel.
    if (!loadReportWaves(report, bench, vcdPath, error, nets, {{0, std::max<Picoseconds>(report.stop, 1), 4096}})) {
        error = "--plot: " + error;
        return false;
    }
    // For out.png the drawing goes to out.png.svg first, an intermediate file that is removed
    // after the conversion.
    const std::string svg = extension == ".svg" ? file : file + ".svg";
    {
        std::ofstream out(svg, std::ios::binary);
        report::writeSvgPlot(out, report, 1200);
        // Closing before the test flushes the buffer, so that a write that fails only then is
        // noticed too.
        out.close();
        if (!out) {
            error = svg + ": cannot write the plot";
            return false;
        }
    }
    if (extension == ".svg") return true;
    // rsvg-convert (Debian's librsvg2-bin) draws it as PNG.
    const std::string command = "rsvg-convert -o '" + file + "' '" + svg + "'";
    // A single quote in the name would end the quoting of the command, so with one the command is
    // not run and the conversion counts as failed.
    const bool converted = file.find('\'') == std::string::npos && std::system(command.c_str()) == 0;
    std::error_code ec;
    // The intermediate goes whether or not the conversion worked; the error code overload keeps a
    // failed removal from throwing, and the result does not depend on it.
    fs::remove(svg, ec);
    if (!converted) error = file + ": rsvg-convert could not make the PNG (Debian package librsvg2-bin); --plot FILE.svg needs nothing";
    return converted;
}

bool writeGtkwSave(const std::string& vcdPath, Picoseconds stop, const std::vector<report::CheckMark>& checks) {
    report::WaveFile header;
    std::string error;
    std::ifstream in(vcdPath, std::ios::binary);
    if (!in || !report::readWaveFile(in, {}, {}, header, error)) return false;
    std::vector<int64_t> failures;
    // A negative start means the check has no place in time, so it gets no marker.
    for (const report::CheckMark& c : checks)
        if (!c.passed && c.from >= 0) failures.push_back(c.from);
    std::ofstream out(report::gtkwPathFor(vcdPath), std::ios::binary);
    report::writeGtkwSave(out, vcdPath, header, stop, failures);
    out.close();
    return static_cast<bool>(out);
}

bool writeReportFolder(const std::string& dir, const std::vector<report::BenchReport>& benches,
                       const std::vector<report::ScriptView>& scripts, const std::string& title, std::string& error) {
    const std::string page = (std::filesystem::path(dir) / "index.html").string();
    // Opening a file makes no folders, so makeReportFolder() must have succeeded for `dir` before
    // this.
    std::ofstream out(page, std::ios::binary);
    if (!out) {
        error = page + ": cannot write the report";
        return false;
    }
    report::writeHtmlReport(out, benches, scripts, title);
    out.close();
    if (!out) {
        error = page + ": writing the report failed";
        return false;
    }
    return true;
}

}  // namespace velmo::testbench
