// Where the lines of a bench came from, for what is reported about them
// after reading: a check's verdict, a part's message, a measurement.
#include "testbench/file/bench_file.h"

namespace velmo::testbench {

// Lines of the bench itself keep their own number; a line from an included file gets
// kIncludedLineNumbers plus its index in includedLines, so one int can name either kind and
// placeOf can turn it back.
int BenchFile::numberLine(LinePlace place) {
    if (place.includedFrom.empty()) return place.line;
    includedLines.push_back(std::move(place));
    return kIncludedLineNumbers + static_cast<int>(includedLines.size()) - 1;
}

LinePlace BenchFile::placeOf(int line) const {
    if (line >= kIncludedLineNumbers && static_cast<size_t>(line - kIncludedLineNumbers) < includedLines.size())
        return includedLines[static_cast<size_t>(line - kIncludedLineNumbers)];
    return {path, line, {}};
}

std::string BenchFile::where(int line) const {
    const LinePlace at = placeOf(line);
    return at.file + ":" + std::to_string(at.line);
}

std::string BenchFile::lineWords(int line) const {
    const LinePlace at = placeOf(line);
    return "line " + std::to_string(at.line) + (at.includedFrom.empty() ? "" : " of " + at.file);
}

std::pair<int, int> BenchFile::readOrder(int line) const {
    const size_t at = static_cast<size_t>(line) - kIncludedLineNumbers;
    if (line < kIncludedLineNumbers || at >= includedLines.size()) return {line, 0};
    return {includedLines[at].includedFrom.back().line, static_cast<int>(at) + 1};
}

void BenchFile::placeAt(Diagnostic& d, int line) const {
    LinePlace at = placeOf(line);
    d.file = std::move(at.file);
    d.line = at.line;
    d.notes.insert(d.notes.end(), at.includedFrom.begin(), at.includedFrom.end());
}

}  // namespace velmo::testbench
