// CONTROL declarations: the part's adjustable knobs, read by the script like
// variables and set by the user with the part's buttons.
#include "frontend/compiler.h"
#include "program/variable_table.h"

namespace velmo {

namespace {

// The part has three control buses (A, B, C).
constexpr size_t kMaxControls = 3;
// Room for the unit on the part's display.
constexpr size_t kMaxUnitBytes = 12;

}  // namespace

// signed -> ['-' | '+'] Number
bool Compiler::parseSignedNumber(double& value) {
    // The sign has to be remembered before the cursor moves off it. At most one is taken: in --5
    // the second minus is not a Number and gives the error below.
    const bool negative = isOperator("-");
    if (negative || isOperator("+")) advance();
    if (current().kind != TokenKind::Number)
        return error(CompileMessage::NumberExpected, "number expected, found " + describeToken());
    // A Number token carries no sign, so -5 arrives as an operator and the value 5. On failure the
    // caller's value stays untouched.
    value = negative ? -current().value : current().value;
    advance();
    return true;
}

// CONTROL name = signed {, (STEP | MIN | MAX) = signed | (UNIT | UNITS) = String}
bool Compiler::parseControlDeclaration() {
    const int32_t line = current().line;
    advance();
    // Counts the finished declarations, so the fourth CONTROL is refused. assignControlBusPins
    // relies on this limit: it has pin counts and letters for three.
    if (program.controls.size() >= kMaxControls)
        return error(CompileMessage::TooManyControls, "at most 3 CONTROL per part");
    if (current().kind != TokenKind::Word)
        return error(CompileMessage::ControlNameExpected, "name expected after CONTROL, found " + describeToken());
    const std::string name(current().text);
    if (!checkNewName(name)) return false;
    advance();

    // Filled locally and added to the program only after all checks, so a failed declaration
    // leaves no partial record.
    ControlRecord control;
    if (!isOperator("="))
        return error(CompileMessage::ControlDefaultMissing, "CONTROL needs a default value: CONTROL " + name + "=25");
    advance();
    if (!parseSignedNumber(control.start)) return false;

    // These tell a written MIN=0 from no MIN at all, which decides below whether a limit is
    // derived.
    bool hasMin = false;
    bool hasMax = false;
    // Settings may come in any order; if one is repeated, the last value wins.
    while (isOperator(",")) {
        advance();
        if (current().kind != TokenKind::Word)
            return error(CompileMessage::ControlSettingExpected,
                         "STEP, MIN, MAX or UNIT expected, found " + describeToken());
        const std::string setting(current().text);
        advance();
        if (!expectOperator("=")) return false;
        // Handled ahead of the others because its value is text, while the rest share the signed
        // number read below.
        if (setting == "UNIT" || setting == "UNITS") {
            if (current().kind != TokenKind::String)
                return error(CompileMessage::ControlUnitNotText, "UNIT needs text in quotes, e.g. UNIT=\"hPa\"");
            if (current().text.size() > kMaxUnitBytes)
                return error(CompileMessage::ControlUnitTooLong, "UNIT: at most 12 characters");
            control.unit = current().text;
            advance();
            continue;
        }
        double value = 0;
        if (!parseSignedNumber(value)) return false;
        if (setting == "STEP") {
            control.step = value;
        } else if (setting == "MIN") {
            control.min = value;
            hasMin = true;
        } else if (setting == "MAX") {
            control.max = value;
            hasMax = true;
        } else {
            return error(CompileMessage::UnknownControlSetting,
                         "unknown CONTROL setting " + setting + " (use STEP, MIN, MAX, UNIT)");
        }
    }

    // The number parser accepts a minus sign, so STEP=-1 gets as far as this check, as does
    // STEP=0.
    if (control.step <= 0) return error(CompileMessage::ControlStepNotPositive, "CONTROL STEP must be greater than 0");
    // Without limits the range is 0..100, widened to take in the default.
    if (!hasMin) control.min = control.start < 0 ? control.start : 0;
    // A default of 250 without limits gives 0..250, and -20 gives -20..100. A written limit is not
    // widened: default 150 with MAX=120 fails the last check below.
    if (!hasMax) control.max = control.start > 100 ? control.start : 100;
    // Can fail with just one limit written: default 5 with MIN=100 derives MAX 100, which leaves
    // an empty range.
    if (control.min >= control.max)
        return error(CompileMessage::ControlRangeEmpty, "CONTROL MAX must be greater than MIN");
    // Both ends are allowed as the default.
    if (control.start < control.min || control.start > control.max)
        return error(CompileMessage::ControlDefaultOutOfRange,
                     "CONTROL default " + name + " must be between MIN and MAX");

    const int32_t index = createVariable(program, name, VarClass::Control);
    program.variables[index].line = line;
    control.pinName = boundName(name);
    program.variables[index].pinName = control.pinName;
    // The record's index in program.controls, so it must be taken before the push_back below: 0
    // for the first CONTROL, 2 for the third.
    program.variables[index].sub = static_cast<int32_t>(program.controls.size());
    program.declarations.push_back(index);
    program.controls.push_back(control);
    // Stays parallel to program.controls, so that assignControlBusPins can report a pin name clash
    // at the line of the CONTROL that caused it.
    controlLines.push_back(line);
    return true;
}

}  // namespace velmo
