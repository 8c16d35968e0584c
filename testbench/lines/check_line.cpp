// .check KIND ...: the word after .check names the kind of check, whose
// unit (testbench/lines/checks/) reads, places and judges the rest.
#include "testbench/circuit/placement.h"
#include "testbench/file/line_kinds.h"
#include "testbench/lines/checks/check_kinds.h"
#include "testbench/report/time_text.h"

namespace velmo::testbench {

namespace {

bool readCheck(BenchLine& line, BenchFile& bench) {
    static const std::string kinds = checkKindWords();
    static const std::string kindWanted = "the kind of check (" + kinds + ")";
    CheckLine c;
    c.line = line.lineNumber();
    c.text = line.text();
    std::string word;
    if (!line.word(word, kindWanted.c_str())) return false;
    word = lower(word);
    c.kind = checkKindOf(word);
    if (c.kind == nullptr) return line.fail("unknown check '" + word + "'; a check is " + kinds);
    if (!c.kind->read(line, bench, c)) return false;
    return keep(line, bench, std::move(c));
}

// A check that looks past the stop time could only report that the run
// stopped: the bench is wrong, not the part.
bool withinRun(Placement& circuit, const CheckLine& check) {
    const BenchFile& bench = circuit.bench();
    if (bench.tranLine == 0 || check.looksAt <= bench.stop) return true;
    return circuit.fail(check.line,
                        "the check looks at " + formatTime(check.looksAt) + ", after the stop time " +
                            formatTime(bench.stop) + " of .tran on " + bench.lineWords(bench.tranLine),
                        bench_code::kBadCheck);
}

bool placeCheck(const ParsedLine& line, Placement& circuit) {
    const CheckLine& check = recordOf<CheckLine>(line);
    return withinRun(circuit, check) && check.kind->place(check, circuit);
}

}  // namespace

const LineKind checkLine = {".check", ".check KIND ...",
    "A check, judged after the run; a failed one makes the bench fail. Its kinds are listed under Checks.", readCheck,
    PlaceStage::Checks, placeCheck};

}  // namespace velmo::testbench
