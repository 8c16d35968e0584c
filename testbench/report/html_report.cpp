/*
 * Packs bench results and script coverage into one JSON object and writes it into an HTML page
 * along with the page's style and script. Small builders turn each report structure into JSON, and
 * writeHtmlReport joins their output, escaping text according to whether it lands in markup or in
 * a script element. The window functions serve an earlier step: they choose the time spans and
 * column counts for reading the waveforms, so the tracks stored here should come from those
 * windows.
 */
#include "testbench/report/bench_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "testbench/report/report_assets.h"

namespace velmo::testbench::report {

namespace {

using nlohmann::json;

// Columns of the whole-run track: about four per pixel of a wide screen,
// so that the first view is exact to the pixel.
constexpr int64_t kRunColumns = 8192;
// Columns of the window around a failing check.
constexpr int64_t kFailureColumns = 4096;
// Failing checks that get a window of their own; further ones are shown
// from the whole-run track.
constexpr size_t kMaxFailureWindows = 16;

const char* statusText(BenchReport::Status s) {
    switch (s) {
    case BenchReport::Status::Passed: return "pass";
    case BenchReport::Status::Failed: return "fail";
    case BenchReport::Status::Error: return "error";
    }
    // Reached only by a value outside the enumeration, which is shown as an error.
    return "error";
}

// The keys are short because they recur for every track of every signal. A real signal carries its
// last, low and high values, any other signal just its values. `b` is left out when hasBefore is
// false, so a missing key means that no earlier value is known.
json trackJson(const WaveTrack& t, bool real) {
    json j;
    j["from"] = t.from;
    j["to"] = t.to;
    j["q"] = t.quantum;
    j["t"] = t.times;
    j["n"] = t.counts;
    if (real) {
        j["v"] = t.last;
        j["lo"] = t.low;
        j["hi"] = t.high;
        if (t.hasBefore) j["b"] = t.realBefore;
    } else {
        j["v"] = t.values;
        if (t.hasBefore) j["b"] = t.before;
    }
    return j;
}

json benchJson(const BenchReport& b) {
    json j;
    j["path"] = b.path;
    j["status"] = statusText(b.status);
    j["seconds"] = b.seconds;
    j["stop"] = b.stop;
    j["errors"] = b.errors;
    j["untoggled"] = b.untoggled;
    json checks = json::array();
    for (const CheckMark& c : b.checks) {
        json k;
        // The key is absent for a check in the bench's own file. In the same way, `expected` and
        // `actual` exist only for a failed check, so a reader of the data must test for them.
        if (!c.file.empty()) k["file"] = c.file;
        k["line"] = c.line;
        k["passed"] = c.passed;
        k["what"] = c.what;
        if (!c.passed) {
            k["expected"] = c.expected;
            k["actual"] = c.actual;
        }
        k["from"] = c.from;
        k["to"] = c.to;
        k["signals"] = c.signals;
        checks.push_back(std::move(k));
    }
    j["checks"] = std::move(checks);
    json log = json::array();
    // Each entry becomes an array such as [12000, "XU1", "ready"], so its meaning rests on the
    // order: time, source, text.
    for (const LogMark& l : b.log) log.push_back({l.time, l.source, l.text});
    j["log"] = std::move(log);
    // This total can exceed the length of `log`, which holds only the first lines, so the
    // difference is the number left out.
    j["logLines"] = b.logLines;
    json signals = json::array();
    for (size_t i = 0; i < b.waves.signals.size(); ++i) {
        const WaveSignal& s = b.waves.signals[i];
        json k;
        k["scope"] = s.scope;
        k["name"] = s.name;
        k["width"] = s.width;
        k["real"] = s.real;
        // `radix` runs parallel to the signals by index; a signal beyond its end is shown in
        // decimal.
        k["radix"] = i < b.radix.size() ? b.radix[i] : "d";
        json tracks = json::array();
        for (const WaveTrack& t : s.tracks) tracks.push_back(trackJson(t, s.real));
        k["tracks"] = std::move(tracks);
        signals.push_back(std::move(k));
    }
    j["signals"] = std::move(signals);
    return j;
}

json scriptJson(const ScriptView& v) {
    json j;
    j["file"] = v.file;
    j["text"] = v.text;
    j["hits"] = v.hits;
    j["unentered"] = v.unentered;
    return j;
}

// JSON inside a <script> element: "</" would end the element early.
std::string scriptSafe(const std::string& text) {
    // "</script>" comes out as "<\/script>". JSON reads "\/" as a plain "/", so the parsed text is
    // unchanged. In JSON a "<" occurs only inside strings, so the added backslash is valid
    // wherever it lands.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') out.push_back('\\');
    }
    return out;
}

}  // namespace

// Working on one character at a time keeps the "&" of an entity just written from being escaped
// again. An apostrophe passes through, so attribute values need double quotes around them.
std::string markupEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

WaveWindow failureWindow(const CheckMark& check, int64_t stop) {
    const int64_t span = std::max<int64_t>(stop, 1);
    // An end before the start, such as -1, makes the check an instant at `from`.
    int64_t from = check.from, to = check.to >= check.from ? check.to : check.from;
    // An instant is shown with a fiftieth of the run on either side; a
    // window with a tenth of itself.
    const int64_t pad = to > from ? std::max<int64_t>((to - from) / 10, 1) : std::max<int64_t>(span / 50, 1000);
    WaveWindow w;
    // With a stop of 1000000, an instant at 500000 is padded by 20000 to 480000..520000, and one
    // at 990000 is cut off at the stop, giving 970000..1000000. A window 200000..300000 becomes
    // 190000..310000.
    w.from = std::max<int64_t>(0, from - pad);
    w.to = std::min<int64_t>(span, to + pad);
    // An instant far past the stop would end before it starts: with a stop of 1000 and `from` at
    // 5000, the bounds are 4000 and 1000, so the end becomes 4001.
    if (w.to <= w.from) w.to = w.from + 1;
    w.columns = kFailureColumns;
    return w;
}

std::vector<WaveWindow> reportWindows(const BenchReport& bench) {
    std::vector<WaveWindow> windows{{0, std::max<int64_t>(bench.stop, 1), kRunColumns}};
    // The whole-run window is already counted in size(), so `<=` admits 16 failures, 17 windows in
    // all. Failing checks without a time (from is -1) get none.
    for (const CheckMark& c : bench.checks)
        if (!c.passed && c.from >= 0 && windows.size() <= kMaxFailureWindows)
            windows.push_back(failureWindow(c, bench.stop));
    return windows;
}

void writeHtmlReport(std::ostream& out, const std::vector<BenchReport>& benches,
                     const std::vector<ScriptView>& scripts, const std::string& title) {
    json data;
    // Stored unescaped, as the JSON writer does its own quoting; the copy in the title element
    // below is escaped as markup.
    data["title"] = title;
    json list = json::array();
    for (const BenchReport& b : benches) list.push_back(benchJson(b));
    data["benches"] = std::move(list);
    json covered = json::array();
    for (const ScriptView& v : scripts) covered.push_back(scriptJson(v));
    data["scripts"] = std::move(covered);
    // The data element comes before the script so that it is already in the document when the
    // script runs; its JSON type keeps the browser from executing it. The `replace` handler puts
    // U+FFFD for invalid UTF-8, which log or script text may hold and which would otherwise make
    // dump throw.
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" << markupEscaped(title)
        << "</title>\n<style>\n"
        << kReportStyle << "</style>\n</head>\n<body>\n<noscript>The report draws its waveforms with JavaScript.</noscript>\n"
        << "<script id=\"velmo-data\" type=\"application/json\">"
        << scriptSafe(data.dump(-1, ' ', false, json::error_handler_t::replace)) << "</script>\n<script>\n"
        << kReportScript << "</script>\n</body>\n</html>\n";
}

}  // namespace velmo::testbench::report
