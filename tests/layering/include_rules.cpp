#include "tests/layering/include_rules.h"

#include <algorithm>
#include <fstream>

namespace velmo::layering {

namespace fs = std::filesystem;

namespace {

// The public headers the engine's lowest layer builds on: the host
// interface, the analogue elements, diagnostics and the script analysis
// the compiler fills in, not the Engine facade.
#define VELMO_BASE_HEADERS "include/velmo/host.h", "include/velmo/analogue.h", "include/velmo/diagnostic.h", \
                           "include/velmo/script_analysis.h"

// The layers, each a folder of the tree and the folders (ending in '/')
// or single headers its files may include: the engine flows one way,
//   program <- frontend, lowering, interpreter <- buses <- scheduler,
// the lowering (which makes instructions) and the interpreter (which runs
// them) seeing nothing of each other,
// and model, the bench and the tool reach it only through include/velmo/.
// The bench sees the model only as the simulator does: through its slots,
// and the properties a part carries its script in;
// the language server reads benches through one narrow door; the tool sits
// on top of everything. A file belongs to the longest folder
// that holds it; tests, benchmarks and fuzz harnesses are outside the rule.
struct Layer {
    const char* folder;
    std::vector<const char*> sees;
};

const Layer kLayers[] = {
    {"include/velmo/", {"include/velmo/"}},
    {"program/", {"program/", VELMO_BASE_HEADERS}},
    {"frontend/", {"frontend/", "program/", VELMO_BASE_HEADERS}},
    {"lowering/", {"lowering/", "program/", VELMO_BASE_HEADERS}},
    {"interpreter/", {"interpreter/", "program/", VELMO_BASE_HEADERS}},
    {"buses/", {"buses/", "interpreter/", "program/", VELMO_BASE_HEADERS}},
    {"scheduler/", {"scheduler/", "buses/", "frontend/", "lowering/", "interpreter/", "program/", "include/velmo/"}},
    {"model/", {"model/", "include/velmo/"}},
    {"testbench/", {"testbench/", "include/velmo/", "model/simulator_interfaces.h", "model/script_properties.h"}},
    {"lsp/", {"lsp/", "include/velmo/", "testbench/bench_check.h"}},
    {"tools/", {"tools/", "lsp/", "testbench/", "model/", "include/velmo/"}},
};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

const Layer* layerOf(const std::string& file) {
    const Layer* found = nullptr;
    for (const Layer& layer : kLayers) {
        if (startsWith(file, layer.folder) &&
            (found == nullptr || std::string(layer.folder).size() > std::string(found->folder).size()))
            found = &layer;
    }
    return found;
}

bool sees(const Layer& layer, const std::string& resolved) {
    return std::any_of(layer.sees.begin(), layer.sees.end(), [&](const char* allowed) {
        const std::string a = allowed;
        return a.back() == '/' ? startsWith(resolved, a) : resolved == a;
    });
}

// `path` relative to `root`, or "" when it lies outside.
std::string inside(const fs::path& root, const fs::path& path) {
    const fs::path relative = path.lexically_normal().lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") return "";
    return relative.generic_string();
}

// The file of the tree an include reaches, or "" for one outside the tree
// (the standard library's, a system header). Where the compiler would find
// it: beside the includer (quoted only), then from the top of the tree and
// from include/. One that exists nowhere is judged by the folder it names.
std::string resolve(const fs::path& root, const std::string& file, char quote, const std::string& written) {
    std::vector<fs::path> candidates;
    if (quote == '"') candidates.push_back(root / fs::path(file).parent_path() / written);
    candidates.push_back(root / written);
    candidates.push_back(root / "include" / written);
    for (const fs::path& c : candidates) {
        std::error_code ignored;
        if (fs::is_regular_file(c, ignored)) return inside(root, c);
    }
    for (const fs::path& c : {root / written, root / "include" / written}) {
        const std::string relative = inside(root, c);
        if (!relative.empty() && layerOf(relative) != nullptr) return relative;
    }
    if (quote == '"') {
        const std::string relative = inside(root, candidates.front());
        if (!relative.empty() && !startsWith(relative, fs::path(file).parent_path().generic_string() + "/"))
            return relative;
    }
    return "";
}

// The text after "#include" on a line that is an include directive, from
// its first non-blank; false for any other line.
bool includeDirective(const std::string& line, std::string& rest) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return false;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return false;
    at = line.find_first_not_of(" \t\r", at + 7);
    rest = at == std::string::npos ? std::string() : line.substr(at);
    return true;
}

void checkFile(const fs::path& root, const std::string& file, std::vector<Violation>& out) {
    const Layer* layer = layerOf(file);
    if (layer == nullptr) return;
    std::ifstream in(root / file, std::ios::binary);
    int number = 0;
    std::string rest;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!includeDirective(line, rest)) continue;
        const char quote = rest.empty() ? 0 : rest[0];
        const size_t close = quote == '"' ? rest.find('"', 1) : quote == '<' ? rest.find('>', 1) : std::string::npos;
        if (close != std::string::npos) {
            const std::string written = rest.substr(1, close - 1);
            const std::string resolved = resolve(root, file, quote, written);
            if (resolved.empty()) {
                if (written.find("..") != std::string::npos)
                    out.push_back({file, number, written, "", "reaches outside the source tree"});
                continue;
            }
            if (!sees(*layer, resolved))
                out.push_back({file, number, written, resolved, std::string(layer->folder) + " may not see it"});
        } else {
            out.push_back({file, number, rest, "", "an include computed by a macro cannot be checked"});
        }
    }
}

}  // namespace

std::string Violation::text() const {
    std::string t = file + ":" + std::to_string(line) + ": includes \"" + written + "\"";
    if (!resolved.empty() && resolved != written) t += " (" + resolved + ")";
    return t + ": " + reason;
}

std::vector<Violation> findViolations(const fs::path& root) {
    std::vector<std::string> files;
    for (const Layer& layer : kLayers) {
        const fs::path folder = root / layer.folder;
        std::error_code missing;
        if (!fs::is_directory(folder, missing)) continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
            const std::string file = inside(root, e.path());
            // A file under a deeper layer is that layer's.
            if (e.is_regular_file() && layerOf(file) == &layer) files.push_back(file);
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<Violation> out;
    for (const std::string& file : files) checkFile(root, file, out);
    return out;
}

}  // namespace velmo::layering
