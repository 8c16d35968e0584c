/*
 * Writes measurement results as CSV text, one row for each value in the order given, and returns
 * false when opening, writing or closing the file fails.
 */
#include "testbench/report/measure_csv.h"

#include <cstdio>

#include "testbench/report/output_paths.h"

namespace velmo::testbench {

std::string measureCsvPath(const std::string& csvPath) { return pathBeside(csvPath, "meas", ".csv"); }

namespace {

// A name as one CSV field: quoted, its quotes doubled, when it holds a
// comma or a quote.
std::string field(const std::string& text) {
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

bool writeMeasureCsv(const std::string& path, const std::vector<MeasureValue>& values) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "line,measurement,value\n");
    for (const MeasureValue& v : values) {
        const std::string name = field(v.name);
        // Values get nine significant digits; a row without a value keeps its last comma, so it
        // still has three fields.
        if (v.found) std::fprintf(f, "%d,%s,%.9g\n", v.line, name.c_str(), v.value);
        else std::fprintf(f, "%d,%s,\n", v.line, name.c_str());
    }
    // ferror must come before fclose, which ends the stream; closing flushes what is buffered, so
    // it can fail too.
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace velmo::testbench
