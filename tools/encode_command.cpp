// velmo encode FILE [--base64 | --hex] [--max N]: prints the part
// properties HDL=, HDL1=, ... that carry the script, ready to paste into the
// part's properties.
#include <iostream>

#include "model/script_properties.h"
#include "testbench/file/text_file.h"
#include "tools/commands.h"

namespace velmo::tool {

namespace {

// Property values are typed and stored as single lines of the part's
// property text; 200 characters per value keeps every line short enough for
// any property editor, and the 1000 properties the model chains (HDL to
// HDL999) still carry about 150 KB of script in Base64.
constexpr size_t defaultMaxLength = 200;

struct EncodeOptions {
    std::string file;
    bool base64 = false;   // the default; the flag is there to be explicit
    bool hex = false;
    size_t maxLength = defaultMaxLength;
};

}  // namespace

void addEncodeCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<EncodeOptions>();
    CLI::App* command = app.add_subcommand(
        "encode", "Print the part properties HDL=, HDL1=, ... that carry a script (exit 1 when it cannot be stored)");
    command->add_option("FILE", options->file, "the script file")->required()->type_name("FILE");
    CLI::Option* base64 = command->add_flag("--base64", options->base64, "Base64 behind \"B64:\" (the default)");
    CLI::Option* hex = command->add_flag("--hex", options->hex, "hexadecimal, two digits per byte");
    base64->excludes(hex);
    command->add_option("--max", options->maxLength, "longest property value, in characters (default 200)")
        ->check(CLI::PositiveNumber.description(""))
        ->type_name("N");
    command->callback([options, &status] {
        std::string script, unreadable;
        if (!testbench::readTextFile(options->file, script, unreadable)) {
            std::cerr << "velmo encode: cannot read " << options->file << ": " << unreadable << "\n";
            status = 2;
            return;
        }
        std::vector<PropertyLine> properties;
        std::string error;
        const HdlEncoding encoding = options->hex ? HdlEncoding::Hex : HdlEncoding::Base64;
        if (!encodeScriptProperties(script, encoding, options->maxLength, properties, error)) {
            std::cerr << "velmo encode: " << options->file << ": " << error << "\n";
            status = 1;
            return;
        }
        for (const PropertyLine& p : properties) std::cout << p.name << '=' << p.value << '\n';
        status = 0;
    });
}

}  // namespace velmo::tool
