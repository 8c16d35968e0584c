/*
 * Builds the name of a sibling file, looking for the extension in the last path component only.
 */
#include "testbench/report/output_paths.h"

namespace velmo::testbench {

std::string pathBeside(const std::string& path, const std::string& tag, const std::string& extension) {
    const size_t slash = path.find_last_of("/\\");
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // With tag meas and extension .csv, a.b/out gives a.b/out.meas.csv: its dot belongs to the
    // folder.
    if (dot == std::string::npos || dot <= name) return path + "." + tag + extension;
    return path.substr(0, dot) + "." + tag + path.substr(dot);
}

}  // namespace velmo::testbench
