#include "testbench/report/gtkw_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace velmo::testbench::report {

namespace {

// GTKWave's trace flags, as its save files write them in hex after '@'.
constexpr unsigned kRightJustify = 0x20;
constexpr unsigned kDecimal = 0x4;
constexpr unsigned kBinary = 0x8;
constexpr unsigned kSigned = 0x400;
constexpr unsigned kBlank = 0x200;
constexpr unsigned kAnalogueInterpolated = 0x10000;
constexpr unsigned kAnalogueStretch = 0x20000;
constexpr unsigned kGroupBegin = 0x800000;
constexpr unsigned kGroupEnd = 0x1000000;
constexpr size_t kNamedMarkers = 26;

void flags(std::ostream& out, unsigned f) {
    char text[16];
    std::snprintf(text, sizeof text, "@%x\n", f);
    out << text;
}

}  // namespace

std::string gtkwPathFor(const std::string& vcdPath) {
    std::filesystem::path p(vcdPath);
    p.replace_extension(".gtkw");
    return p.string();
}

void writeGtkwSave(std::ostream& out, const std::string& vcdPath, const WaveFile& header, int64_t stop,
                   const std::vector<int64_t>& failures) {
    // The dump file by its name alone, beside the save file: the pair can
    // be moved or handed on, and opens with `gtkwave FILE.gtkw` from their
    // folder.
    out << "[*] velmo: gtkwave " << std::filesystem::path(gtkwPathFor(vcdPath)).filename().string() << '\n';
    out << "[dumpfile] \"" << std::filesystem::path(vcdPath).filename().string() << "\"\n";
    out << "[timestart] 0\n";
    // The zoom, the primary marker, then the named markers A..Z, in the
    // VCD's ticks; -1 where none.
    const int64_t tick = std::max<int64_t>(1, header.timescale);
    // GTKWave's zoom is a power of two: at zoom Z its default window shows
    // about 3 * 2^-Z ticks. The coarsest that shows the whole run.
    const double zoom = std::floor(-std::log2(static_cast<double>(std::max<int64_t>(3, stop / tick)) / 3.0));
    char zoomText[32];
    std::snprintf(zoomText, sizeof zoomText, "*%.6f ", zoom);
    out << zoomText << (failures.empty() ? -1 : failures[0] / tick);
    for (size_t i = 0; i < kNamedMarkers; ++i) out << ' ' << (i < failures.size() ? failures[i] / tick : -1);
    out << '\n';

    // Groups in the order of the VCD's scopes, the bench's own first.
    std::vector<std::string> scopes{"bench"};
    for (const WaveSignal& s : header.signals)
        if (std::find(scopes.begin(), scopes.end(), s.scope) == scopes.end()) scopes.push_back(s.scope);
    for (const std::string& scope : scopes) {
        bool any = false;
        for (const WaveSignal& s : header.signals) {
            if (s.scope != scope) continue;
            if (!any) {
                flags(out, kGroupBegin | kBlank);
                out << '-' << scope << '\n';
                any = true;
            }
            if (s.real) {
                flags(out, kAnalogueInterpolated | kSigned | kRightJustify);
                out << s.scope << '.' << s.name << '\n';
                flags(out, kAnalogueStretch);
                out << "-\n-\n";
            } else {
                flags(out, kRightJustify | (s.width > 1 ? kDecimal : kBinary));
                out << s.scope << '.' << s.name << s.range << '\n';
            }
        }
        if (any) {
            flags(out, kGroupEnd | kBlank);
            out << '-' << scope << '\n';
        }
    }
}

}  // namespace velmo::testbench::report
