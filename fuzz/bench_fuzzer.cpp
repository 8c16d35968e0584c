// A bench file as a careless or hostile part author might write it: the
// input is the file's text, read as if it sat in examples/ (so its parts
// may use the example scripts). When it parses, it runs against the built
// model library, with a VCD written to /dev/null and the output thrown
// away, for at most kRunFor of simulated time and kClockPeriods periods of
// each clock (a fast clock is fine for a bench, but slow under the
// sanitizers). No input may crash, leak, hang or eat the memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>

#include "testbench/file/bench_parser.h"
#include "testbench/bench_run.h"
#include "testbench/circuit/model_library.h"

namespace {

namespace testbench = velmo::testbench;

constexpr testbench::Picoseconds kRunFor = 2000000;   // 2 us
constexpr int64_t kClockPeriods = 200;

class Discard final : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

const testbench::ModelLibrary& library() {
    static testbench::ModelLibrary* loaded = [] {
        auto* l = new testbench::ModelLibrary;
        std::string error;
        if (!l->open(VELMO_MODEL_LIBRARY, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return l;
    }();
    return *loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    testbench::BenchFile bench;
    velmo::Diagnostic error;
    if (!testbench::parseBench(VELMO_EXAMPLES_DIR "/fuzz.cir", text, bench, error)) {
        // A refused bench says why, in the bench file, at a line of it or of none.
        if (error.file != VELMO_EXAMPLES_DIR "/fuzz.cir" || error.text.empty() || error.line < -1 || error.line == 0)
            std::abort();
        return 0;
    }
    if (bench.stop > kRunFor) bench.stop = kRunFor;
    for (testbench::StimulusLine& s : bench.all<testbench::StimulusLine>())
        if (s.kind == testbench::StimulusLine::Kind::Clock && (s.count < 0 || s.count > kClockPeriods))
            s.count = kClockPeriods;
    testbench::BenchOptions options;
    options.vcdPath = "/dev/null";
    options.trace = size % 2 == 1;
    Discard discard;
    std::ostream out(&discard);
    testbench::runBench(bench, library(), options, out);
    return 0;
}
