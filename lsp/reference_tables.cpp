// velmo_reference_tables [--check] FILE...: each table the docs mark with
//   <!-- reference: NAME -->
//   ...
//   <!-- end reference -->
// is written from the reference rows, so that the docs' reference tables
// are the editor's hover texts. With --check, nothing is written and the
// exit status is 1 when a file is not as it would be written.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "lsp/reference.h"

namespace {

using velmo::lsp::ReferenceTable;

constexpr const char* kEnd = "<!-- end reference -->";

bool tableNamed(const std::string& name, ReferenceTable& table) {
#define VELMO_REFERENCE_TABLE_LOOKUP(id, marker, header) \
    if (name == marker) {                                \
        table = ReferenceTable::id;                      \
        return true;                                     \
    }
    VELMO_REFERENCE_TABLES(VELMO_REFERENCE_TABLE_LOOKUP)
#undef VELMO_REFERENCE_TABLE_LOOKUP
    return false;
}

// The file with every marked table written anew; false with `error` for a
// marker without its end or with an unknown name.
bool regenerate(const std::string& text, std::string& out, std::string& error) {
    static const std::string kStart = "<!-- reference: ";
    size_t at = 0;
    out.clear();
    for (;;) {
        const size_t start = text.find(kStart, at);
        if (start == std::string::npos) break;
        const size_t close = text.find(" -->\n", start);
        const size_t end = text.find(kEnd, start);
        if (close == std::string::npos || end == std::string::npos || end < close) {
            error = "a reference marker without its end";
            return false;
        }
        const std::string name = text.substr(start + kStart.size(), close - start - kStart.size());
        ReferenceTable table;
        if (!tableNamed(name, table)) {
            error = "no reference table " + name;
            return false;
        }
        out.append(text, at, close + 5 - at);
        out += velmo::lsp::markdownTable(table);
        at = end;
    }
    out.append(text, at);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        if (path == "--check") {
            check = true;
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::cerr << path << ": cannot read\n";
            return 2;
        }
        std::ostringstream buffer;
        buffer << in.rdbuf();
        std::string written, error;
        if (!regenerate(buffer.str(), written, error)) {
            std::cerr << path << ": " << error << '\n';
            return 2;
        }
        if (written == buffer.str()) continue;
        if (check) {
            std::cerr << path << ": the reference tables differ from the reference rows; run velmo_reference_tables "
                      << path << '\n';
            status = 1;
            continue;
        }
        std::ofstream(path, std::ios::binary) << written;
    }
    return status;
}
