/*
 * Builds a PartScript in two stages: it gets the script text, then compiles it and copies out what
 * the script asks of its part. Text from a file is also encoded back into the HDL properties,
 * replacing those given, while text from the properties leaves them as they were. Either failure
 * returns false with `error` filled in, and by then `script` may already hold the file and
 * properties.
 */
#include "testbench/circuit/part_script.h"

#include <algorithm>

#include "model/script_properties.h"
#include "testbench/bench_codes.h"
#include "testbench/file/text_file.h"

namespace velmo::testbench {

bool isModelProperty(const std::string& name) {
    if (name == "HDL" || name == "HDLFILE" || name == "ROUT" || name == "ACMAG") return true;
    // Admits HDL followed by one to three digits: HDL1 and HDL999 pass, HDL1000 is too long and
    // HDL12X fails the digit test. The comparison is case-sensitive, hence the upper-case names.
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "HDL") != 0) return false;
    return std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool loadPartScript(const std::string& file, const std::map<std::string, std::string>& properties,
                    PartScript& script, Diagnostic& error) {
    // Starts from an empty Diagnostic, so no position from an earlier message stays in it, and
    // returns false so that callers can return its result directly.
    auto fail = [&](const char* code, std::string text) {
        error = Diagnostic{};
        error.code = code;
        error.text = std::move(text);
        return false;
    };
    script = PartScript{};
    script.file = file;
    script.properties = properties;
    std::string text, why;
    if (!file.empty()) {
        if (!readTextFile(file, text, why)) return fail(bench_code::kUnreadableScript, "cannot read the script " + file + ": " + why);
        // The script travels as the part carries it: HDL, HDL1, ... in
        // Base64. One long property holds any script the bench can read.
        std::vector<PropertyLine> lines;
        // Base64 makes 4 characters of every 3 bytes: a 300-byte script needs 400, well inside the
        // 608 allowed here.
        if (!encodeScriptProperties(text, HdlEncoding::Base64, text.size() * 2 + 8, lines, why))
            return fail(bench_code::kUnreadableScript, "cannot give the script " + file + " to the part: " + why);
        // Removes every HDL property given, HDLFILE too, since a leftover HDL2 would otherwise
        // travel beside the new script. ROUT and ACMAG are model properties as well but lack the
        // prefix, so they stay.
        for (auto it = script.properties.begin(); it != script.properties.end();)
            it = isModelProperty(it->first) && it->first.rfind("HDL", 0) == 0 ? script.properties.erase(it) : ++it;
        for (const PropertyLine& line : lines) script.properties[line.name] = line.value;
    } else {
        if (!readScriptSource(script.properties, text, why))
            return fail(bench_code::kNoScript,
                        "the part has no script: give a script file, or an HDL or HDLFILE property (" + why + ")");
    }

    const ScriptAnalysis analysis = analyzeScript(text);
    if (!analysis.compiled) {
        // The first error, with the notes that explain it.
        error = Diagnostic{};
        // An empty error.text means no error has been met yet. Open constructs listed before the
        // first error are skipped, those after it become its notes, and later errors are dropped.
        for (const Diagnostic& d : analysis.diagnostics) {
            if (d.id == DiagnosticId::CompileError && error.text.empty()) {
                error = d;
                error.code = bench_code::kScriptError;
                error.file = file;
                error.notes.clear();   // taken below, with the file they are in
            } else if (d.id == DiagnosticId::OpenConstruct && !error.text.empty()) {
                error.notes.push_back({file, d.line, d.column, d.text});
            }
        }
        return false;
    }
    const ScriptInterface& part = analysis.interface;
    // Marks the pins that belong to a CONTROL bus. With six pins and a CONTROL of three from pin
    // 2, pins 2, 3 and 4 are marked, and 0, 1 and 5 go to script.pins in their old order.
    std::vector<bool> controlPin(part.pins.size(), false);
    for (const ScriptInterface::Control& c : part.controls)
        for (int i = 0; i < c.pinCount; ++i)
            if (c.firstPin + i >= 0 && static_cast<size_t>(c.firstPin + i) < controlPin.size())
                controlPin[c.firstPin + i] = true;
    for (size_t i = 0; i < part.pins.size(); ++i)
        if (!controlPin[i]) script.pins.push_back(part.pins[i]);
    script.controls = part.controls;
    for (const ScriptInterface::Node& n : part.nodes) script.nodes.push_back(n.name);
    for (const ScriptInterface::Sense& s : part.senses) script.senses.emplace_back(s.plus, s.minus);
    for (const ScriptInterface::Property& p : part.properties) {
        script.propertiesRead.push_back(p.name);
        // A property with a variable goes in both lists; one without is only recorded as read.
        if (!p.variable.empty()) script.numberProperties.push_back(p.name);
    }
    return true;
}

}  // namespace velmo::testbench
