// The HTML report of a long bench, as its user meets it: whole velmo
// processes on a bench of a million value changes, run plain, with --vcd
// and with --report, and the report opened in headless Chromium.
//
// Prints each process's best and median of five runs, the report's cost
// over the VCD's (each less the plain run: the run itself is shared), and
// the time from Chromium's start to the page drawn, less Chromium's start
// on an empty page. Exits non-zero when a side did not run.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Timing {
    double best = 0, median = 0;
};

// Runs `command` through the shell `runs` times; false when it fails.
bool timeCommand(const std::string& command, int runs, Timing& t, int expectStatus = 0) {
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        const auto started = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != expectStatus) {
            std::fprintf(stderr, "report_bench: '%s' exited %d\n", command.c_str(),
                         WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            return false;
        }
    }
    std::sort(seconds.begin(), seconds.end());
    t.best = seconds.front();
    t.median = seconds[seconds.size() / 2];
    return true;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    // The bench: a 4-bit counter on a 10 ns clock for `periods` periods,
    // about five value changes per period on the bench's nets.
    const long periods = argc > 1 ? std::atol(argv[1]) : 200000;
    const fs::path dir = fs::temp_directory_path() / "velmo-report-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(VELMO_EXAMPLES "/counter4.velmo", dir / "counter4.velmo");
    {
        std::ofstream bench(dir / "long.cir");
        bench << "* A counter clocked " << periods << " times\n.tran " << periods * 10 << "n\n"
              << "XU1 counter4.velmo CLK=clk RST=rst EN=en Q[3:0]=q CO=co PARAMS: TPD=2n\n.bus q[3:0]\n"
              << ".clock clk 10n\n.pulse rst 0 15n\n.level en 1\n"
              << ".check at " << periods * 10 - 5 << "n q=" << ((periods - 2) % 16) << "\n";
    }
    const std::string velmo = VELMO_TOOL;
    const std::string bench = (dir / "long.cir").string();
    const int runs = 5;
    Timing plain, vcd, report;
    if (!timeCommand(velmo + " run " + bench + " >/dev/null", runs, plain) ||
        !timeCommand(velmo + " run " + bench + " --vcd " + (dir / "long.vcd").string() + " >/dev/null", runs, vcd) ||
        !timeCommand(velmo + " run " + bench + " --report " + (dir / "report").string() + " >/dev/null", runs, report))
        return 1;
    long changes = 0;
    {
        std::ifstream in(dir / "long.vcd");
        for (std::string line; std::getline(in, line);)
            changes += !line.empty() && line[0] != '#' && line[0] != '$';
    }
    const double vcdCost = vcd.median - plain.median, reportCost = report.median - plain.median;
    std::printf("bench of %ld value changes in its VCD (%ld clock periods)\n", changes, periods);
    std::printf("%-28s %10s %10s\n", "velmo run", "best s", "median s");
    std::printf("%-28s %10.3f %10.3f\n", "plain", plain.best, plain.median);
    std::printf("%-28s %10.3f %10.3f\n", "--vcd", vcd.best, vcd.median);
    std::printf("%-28s %10.3f %10.3f\n", "--report", report.best, report.median);
    std::printf("report over VCD, each less the plain run: %.2f (%.3f s over %.3f s)\n",
                vcdCost > 0 ? reportCost / vcdCost : 0.0, reportCost, vcdCost);
    std::printf("report page: %.1f MB\n", static_cast<double>(fs::file_size(dir / "report" / "index.html")) / 1e6);

    const char* chromium = std::getenv("VELMO_CHROMIUM");
    const std::string browser = chromium != nullptr ? chromium : "chromium";
    const std::string flags = " --headless --disable-gpu --no-first-run --disable-background-networking "
                              "--disable-component-update --disable-sync --no-sandbox --user-data-dir=" +
                              (dir / "profile").string() + " --window-size=1300,900 --dump-dom ";
    std::ofstream(dir / "empty.html") << "<!DOCTYPE html><title>empty</title>";
    Timing empty, page;
    if (!timeCommand(browser + flags + "file://" + (dir / "empty.html").string() + " >/dev/null 2>&1", runs, empty) ||
        !timeCommand(browser + flags + "file://" + (dir / "report" / "index.html").string() + " >" +
                         (dir / "dom.html").string() + " 2>/dev/null",
                     runs, page)) {
        std::fprintf(stderr, "report_bench: chromium did not run (set VELMO_CHROMIUM)\n");
        return 1;
    }
    std::smatch drawn;
    const std::string dom = readFile(dir / "dom.html");
    if (!std::regex_search(dom, drawn, std::regex("data-render-ms=\"(\\d+)\"")) ||
        dom.find("data-errors") != std::string::npos) {
        std::fprintf(stderr, "report_bench: the page was not drawn, or raised an error\n");
        return 1;
    }
    std::printf("Chromium, load to drawn, less its start on an empty page: %.3f s (median %.3f s over %.3f s); "
                "the page's own drawing %s ms\n",
                page.median - empty.median, page.median, empty.median, drawn[1].str().c_str());
    // Load to painted: a screenshot waits for the first frame the page
    // paints once its script has drawn.
    const std::string shot = " --headless --disable-gpu --no-first-run --disable-background-networking "
                             "--disable-component-update --disable-sync --no-sandbox --user-data-dir=" +
                             (dir / "profile").string() + " --window-size=1300,900 --screenshot=" +
                             (dir / "shot.png").string() + " ";
    Timing emptyShot, pageShot;
    if (!timeCommand(browser + shot + "file://" + (dir / "empty.html").string() + " >/dev/null 2>&1", runs, emptyShot) ||
        !timeCommand(browser + shot + "file://" + (dir / "report" / "index.html").string() + " >/dev/null 2>&1", runs,
                     pageShot) ||
        !fs::exists(dir / "shot.png")) {
        std::fprintf(stderr, "report_bench: chromium took no screenshot\n");
        return 1;
    }
    std::printf("Chromium, load to painted (screenshot): %.3f s (median %.3f s; an empty page %.3f s)\n",
                pageShot.median - emptyShot.median, pageShot.median, emptyShot.median);
    fs::remove_all(dir);
    return 0;
}
