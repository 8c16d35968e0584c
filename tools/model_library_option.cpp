/*
 * Chooses which model library file to open: a given path is used alone, with no search if it
 * fails, and otherwise the places searched are listed in the error when none has it.
 */
#include "tools/model_library_option.h"

#include <vector>

namespace velmo::tool {

bool openModelLibrary(const std::string& path, testbench::ModelLibrary& library, std::string& error) {
    if (!path.empty()) return library.open(path, error);
    std::vector<std::string> tried;
    const std::string found = testbench::ModelLibrary::locate(testbench::ModelLibrary::runningProgram(), tried);
    if (found.empty()) {
        error = std::string("cannot find ") + testbench::ModelLibrary::fileName() + "; looked at";
        for (const std::string& place : tried) error += " " + place;
        error += "; name it with --library";
        return false;
    }
    return library.open(found, error);
}

}  // namespace velmo::tool
