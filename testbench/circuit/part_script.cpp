#include "testbench/circuit/part_script.h"

#include <algorithm>

#include "model/script_source.h"
#include "program/program.h"
#include "testbench/bench_codes.h"
#include "testbench/file/text_file.h"
#include "velmo/engine.h"

namespace velmo::testbench {

std::vector<std::string> propertiesReadBy(const Program& rt) {
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    for (int32_t index : rt.declarations) {
        const Variable& v = rt.variables[index];
        if (v.isProperty) add(v.pinName);
    }
    for (const Instr& s : rt.code)
        if (s.kind == Instr::MapOn) add(s.propertyName);
    return names;
}

bool isModelProperty(const std::string& name) {
    if (name == "HDL" || name == "HDLFILE" || name == "ROUT" || name == "ACMAG") return true;
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "HDL") != 0) return false;
    return std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> numberPropertiesReadBy(const Program& rt) {
    std::vector<std::string> names;
    for (int32_t index : rt.declarations) {
        const Variable& v = rt.variables[index];
        if (v.isProperty) names.push_back(v.pinName.empty() ? v.name : v.pinName);
    }
    return names;
}

bool loadPartScript(const std::string& file, const std::map<std::string, std::string>& properties,
                    PartScript& script, Diagnostic& error) {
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
        if (!encodeScriptProperties(text, HdlEncoding::Base64, text.size() * 2 + 8, lines, why))
            return fail(bench_code::kUnreadableScript, "cannot give the script " + file + " to the part: " + why);
        for (auto it = script.properties.begin(); it != script.properties.end();)
            it = isModelProperty(it->first) && it->first.rfind("HDL", 0) == 0 ? script.properties.erase(it) : ++it;
        for (const PropertyLine& line : lines) script.properties[line.name] = line.value;
    } else {
        if (!readScriptSource(script.properties, text, why))
            return fail(bench_code::kNoScript,
                        "the part has no script: give a script file, or an HDL or HDLFILE property (" + why + ")");
    }

    Engine engine;
    std::string message;
    if (!engine.compile(text, message)) {
        // The first error, with the notes that explain it.
        error = Diagnostic{};
        for (const Diagnostic& d : engine.diagnostics()) {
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
    const Program& rt = engine.program();
    std::vector<bool> controlPin(rt.pinNames.size(), false);
    for (const ControlRecord& c : rt.controls)
        for (int i = 0; i < c.pinCount; ++i)
            if (c.firstPin + i >= 0 && static_cast<size_t>(c.firstPin + i) < controlPin.size())
                controlPin[c.firstPin + i] = true;
    for (size_t i = 0; i < rt.pinNames.size(); ++i)
        if (!controlPin[i]) script.pins.push_back(rt.pinNames[i]);
    script.controls = rt.controls;
    script.nodes = rt.nodeNames;
    auto nodeName = [&](int n) { return n >= 0 && static_cast<size_t>(n) < rt.nodeNames.size() ? rt.nodeNames[n] : ""; };
    for (const SensePair& s : rt.senses) script.senses.emplace_back(nodeName(s.nodeA), nodeName(s.nodeB));
    script.propertiesRead = propertiesReadBy(rt);
    script.numberProperties = numberPropertiesReadBy(rt);
    return true;
}

}  // namespace velmo::testbench
