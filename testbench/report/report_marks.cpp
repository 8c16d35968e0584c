#include "testbench/report/report_marks.h"

#include <algorithm>
#include <unordered_set>

namespace velmo::testbench {

namespace {

// The VCD names of what a check reads.
std::vector<std::string> signalsOf(const CheckLine& c) {
    std::vector<std::string> names;
    switch (c.kind) {
    case CheckLine::Kind::Value:
        for (const auto& [net, value] : c.values) names.push_back("bench." + net);
        break;
    case CheckLine::Kind::Defined:
    case CheckLine::Kind::NoConflict:
    case CheckLine::Kind::Timing:
    case CheckLine::Kind::Edges:
        for (const std::string& net : c.nets) names.push_back("bench." + net);
        break;
    case CheckLine::Kind::Analogue:
    case CheckLine::Kind::Minimum:
    case CheckLine::Kind::Maximum:
    case CheckLine::Kind::Crossing:
        // A node's voltage to ground is a VCD signal; a difference or a
        // current is not drawn.
        if (c.signal.kind == 'V' && c.signal.b.empty()) names.push_back("analogue." + c.signal.a);
        break;
    case CheckLine::Kind::Log:
    case CheckLine::Kind::Measure:
        break;
    }
    return names;
}

}  // namespace

std::string shownBy(const std::string& vcdName, const std::vector<std::string>& vcdNames) {
    const auto has = [&](const std::string& n) { return std::find(vcdNames.begin(), vcdNames.end(), n) != vcdNames.end(); };
    if (has(vcdName)) return vcdName;
    const size_t bracket = vcdName.find('[');
    if (bracket != std::string::npos && vcdName.back() == ']' && has(vcdName.substr(0, bracket)))
        return vcdName.substr(0, bracket);
    return "";
}

report::CheckMark checkMark(const BenchFile& bench, const CheckLine& line, const CheckVerdict& verdict, Picoseconds stop) {
    report::CheckMark m;
    const LinePlace at = bench.placeOf(line.line);
    if (!at.includedFrom.empty()) m.file = at.file;
    m.line = at.line;
    m.passed = verdict.passed;
    m.what = verdict.what;
    m.expected = verdict.expected;
    m.actual = verdict.actual;
    m.signals = signalsOf(line);
    const auto window = [&](Picoseconds from, Picoseconds to) {
        m.from = std::max<Picoseconds>(0, from);
        m.to = std::min(to, stop);
    };
    switch (line.kind) {
    case CheckLine::Kind::Value:
    case CheckLine::Kind::Analogue:
    case CheckLine::Kind::Crossing: window(line.at, line.at); break;
    case CheckLine::Kind::Defined:
    case CheckLine::Kind::Edges:
    case CheckLine::Kind::Minimum:
    case CheckLine::Kind::Maximum: window(line.from, line.to); break;
    case CheckLine::Kind::NoConflict: window(0, stop); break;
    case CheckLine::Kind::Timing: window(line.from, line.to); break;
    case CheckLine::Kind::Log:
        if (line.when == CheckLine::When::At) window(line.time, line.time);
        break;
    case CheckLine::Kind::Measure: break;   // a result of the whole run
    }
    return m;
}

std::vector<std::string> reportSignals(const BenchFile& bench, const std::vector<std::string>& vcdNames, size_t most) {
    std::vector<std::string> chosen;
    std::unordered_set<std::string> seen;
    const std::unordered_set<std::string> inVcd(vcdNames.begin(), vcdNames.end());
    const auto take = [&](const std::string& written) {
        const std::string name = inVcd.count(written) != 0 ? written : shownBy(written, vcdNames);
        if (chosen.size() < most && !name.empty() && seen.insert(name).second) chosen.push_back(name);
    };
    for (const CheckLine& c : bench.all<CheckLine>())
        for (const std::string& name : signalsOf(c)) take(name);
    for (const ProbeLine& p : bench.all<ProbeLine>())
        for (const std::string& name : p.signals) take(name);
    for (const std::string& name : vcdNames)
        if (name.rfind("bench.", 0) == 0 || name.rfind("analogue.", 0) == 0) take(name);
    return chosen;
}

}  // namespace velmo::testbench
