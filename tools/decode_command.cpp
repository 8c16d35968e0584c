// velmo decode [FILE]: reads NAME=VALUE property lines (a file, or standard
// input) and prints the script they carry, read exactly as the model reads
// it from a placed part.
#include <cstdio>
#include <iostream>
#include <map>

#include "model/script_properties.h"
#include "testbench/file/text_file.h"
#include "tools/commands.h"

namespace velmo::tool {

void addDecodeCommand(CLI::App& app, int& status) {
    // Shared because the callback runs during parsing, after this function has returned; the
    // lambda's copy keeps the string alive. `status` is held by reference and must outlive the
    // parse.
    auto file = std::make_shared<std::string>();
    CLI::App* command = app.add_subcommand(
        "decode", "Print the script that HDL=, HDL1=, ... or HDLFILE= property lines carry (exit 1 when they carry none)");
    command->add_option("FILE", *file, "the property lines; standard input when absent")->type_name("FILE");
    command->callback([file, &status] {
        std::string text, unreadable;
        if (!(file->empty() ? testbench::readTextStream(stdin, text, unreadable)
                            : testbench::readTextFile(*file, text, unreadable))) {
            std::cerr << "velmo decode: cannot read " << (file->empty() ? "standard input" : *file) << ": "
                      << unreadable << "\n";
            // Status 2 covers input that cannot be read or parsed into property lines; 1 is left
            // for well-formed lines from which no script can be read.
            status = 2;
            return;
        }
        std::vector<PropertyLine> lines;
        std::string error;
        if (!parsePropertyLines(text, lines, error)) {
            std::cerr << "velmo decode: " << error << "\n";
            status = 2;
            return;
        }
        std::map<std::string, std::string> properties;
        // A name given twice keeps its last value: HDL=a followed by HDL=b leaves b.
        for (const PropertyLine& line : lines) properties[line.name] = line.value;
        std::string script;
        if (!readScriptSource(properties, script, error)) {
            std::cerr << "velmo decode: " << error << "\n";
            status = 1;
            return;
        }
        // Written by size, so zero bytes in the script survive and no line end is added.
        std::fwrite(script.data(), 1, script.size(), stdout);
        std::fflush(stdout);
        status = 0;
    });
}

}  // namespace velmo::tool
