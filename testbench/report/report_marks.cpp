/*
 * Translates between what a bench's checks and probes name and what its VCD holds. shownBy()
 * settles a single name, and reportSignals() uses it to collect the rows to draw without repeats.
 * checkMark() joins a check line with its verdict and fits its time window to the run.
 */
#include "testbench/report/report_marks.h"

#include <algorithm>
#include <unordered_set>

namespace velmo::testbench {

std::string shownBy(const std::string& vcdName, const std::vector<std::string>& vcdNames) {
    const auto has = [&](const std::string& n) { return std::find(vcdNames.begin(), vcdNames.end(), n) != vcdNames.end(); };
    if (has(vcdName)) return vcdName;
    const size_t bracket = vcdName.find('[');
    // bench.q[0] is cut to bench.q, and accepted only if the VCD has that name.
    if (bracket != std::string::npos && vcdName.back() == ']' && has(vcdName.substr(0, bracket)))
        return vcdName.substr(0, bracket);
    return "";
}

report::CheckMark checkMark(const BenchFile& bench, const CheckLine& line, const CheckVerdict& verdict, Picoseconds stop) {
    report::CheckMark m;
    const LinePlace at = bench.placeOf(line.line);
    // The file is set only for a check that came from an included file.
    if (!at.includedFrom.empty()) m.file = at.file;
    m.line = at.line;
    m.passed = verdict.passed;
    m.what = verdict.what;
    m.expected = verdict.expected;
    m.actual = verdict.actual;
    m.signals = line.signals;
    if (line.shown) {
        // The window is clamped to the run: a start before 0 becomes 0, and an end past `stop`
        // becomes `stop`.
        m.from = std::max<Picoseconds>(0, line.shownFrom);
        m.to = std::min(line.shownTo, stop);
    }
    return m;
}

std::vector<std::string> reportSignals(const BenchFile& bench, const std::vector<std::string>& vcdNames, size_t most) {
    std::vector<std::string> chosen;
    std::unordered_set<std::string> seen;
    const std::unordered_set<std::string> inVcd(vcdNames.begin(), vcdNames.end());
    const auto take = [&](const std::string& written) {
        // The set answers exact names quickly; only the others need the linear search of
        // shownBy().
        const std::string name = inVcd.count(written) != 0 ? written : shownBy(written, vcdNames);
        // Checks of q[0] and q[1] both arrive here as bench.q, and the second is dropped. Earlier
        // calls win the places when `most` is reached.
        if (chosen.size() < most && !name.empty() && seen.insert(name).second) chosen.push_back(name);
    };
    for (const CheckLine& c : bench.all<CheckLine>())
        for (const std::string& name : c.signals) take(name);
    for (const ProbeLine& p : bench.all<ProbeLine>())
        for (const std::string& name : p.signals) take(name);
    for (const std::string& name : vcdNames)
        if (name.rfind("bench.", 0) == 0 || name.rfind("analogue.", 0) == 0) take(name);
    return chosen;
}

}  // namespace velmo::testbench
