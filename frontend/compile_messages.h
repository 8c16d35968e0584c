// Every message the compiler gives, each once with the stable code that
// names it to an editor (the diagnostic's `code`): a message's wording may
// improve, its code stays. MESSAGE(name, code)
#pragma once

namespace velmo {

// Keeps the compiler's diagnostics in one list that the preprocessor expands twice: into the
// enumerators of CompileMessage, and into the switch cases that turn an enumerator into its text
// code. A parse step hands the enumerator to the Compiler's error or warning calls together with
// the wording, so one code can serve several wordings, as BusSettingOutOfRange does for SPI MODE
// and UART STOP. Since both expansions read the same list, an enumerator cannot lack its code.
// Each line of the list except the last must end in a backslash, or the macro stops there.
#define VELMO_COMPILE_MESSAGES(MESSAGE) \
    MESSAGE(BusPinExpected, "bus-pin-expected") \
    MESSAGE(BusPinNotDeclared, "bus-pin-not-declared") \
    MESSAGE(BusSettingOutOfRange, "bus-setting-out-of-range") \
    MESSAGE(DuplicateI2cBlock, "duplicate-i2c-block") \
    MESSAGE(RegistersNotIntArray, "registers-not-int-array") \
    MESSAGE(DuplicateSpiBlock, "duplicate-spi-block") \
    MESSAGE(DuplicateUartBlock, "duplicate-uart-block") \
    MESSAGE(BadParity, "bad-parity") \
    MESSAGE(PinNameTakenByControl, "pin-name-taken-by-control") \
    MESSAGE(LabelNotFound, "label-not-found") \
    MESSAGE(WaitInAnalogueScript, "wait-in-analogue-script") \
    MESSAGE(SyntaxError, "syntax-error") \
    MESSAGE(NoPins, "no-pins") \
    MESSAGE(NumberExpected, "number-expected") \
    MESSAGE(TooManyControls, "too-many-controls") \
    MESSAGE(ControlNameExpected, "control-name-expected") \
    MESSAGE(ControlDefaultMissing, "control-default-missing") \
    MESSAGE(ControlSettingExpected, "control-setting-expected") \
    MESSAGE(ControlUnitNotText, "control-unit-not-text") \
    MESSAGE(ControlUnitTooLong, "control-unit-too-long") \
    MESSAGE(UnknownControlSetting, "unknown-control-setting") \
    MESSAGE(ControlStepNotPositive, "control-step-not-positive") \
    MESSAGE(ControlRangeEmpty, "control-range-empty") \
    MESSAGE(ControlDefaultOutOfRange, "control-default-out-of-range") \
    MESSAGE(UntilExpected, "until-expected") \
    MESSAGE(LoopVariableExpected, "loop-variable-expected") \
    MESSAGE(UndeclaredVariable, "undeclared-variable") \
    MESSAGE(LoopVariableNotNumber, "loop-variable-not-number") \
    MESSAGE(NextExpected, "next-expected") \
    MESSAGE(NextVariableMismatch, "next-variable-mismatch") \
    MESSAGE(DefaultTwice, "default-twice") \
    MESSAGE(CaseExpected, "case-expected") \
    MESSAGE(LabelExpected, "label-expected") \
    MESSAGE(BreakOutsideLoop, "break-outside-loop") \
    MESSAGE(ContinueOutsideLoop, "continue-outside-loop") \
    MESSAGE(KeywordExpected, "keyword-expected") \
    MESSAGE(OperatorExpected, "operator-expected") \
    MESSAGE(WholeBoundExpected, "whole-bound-expected") \
    MESSAGE(KeywordAsName, "keyword-as-name") \
    MESSAGE(NameTaken, "name-taken") \
    MESSAGE(NameExpected, "name-expected") \
    MESSAGE(PropertyArray, "property-array") \
    MESSAGE(ArrayTooNarrow, "array-too-narrow") \
    MESSAGE(ArrayTooBig, "array-too-big") \
    MESSAGE(PropertyDefaultMissing, "property-default-missing") \
    MESSAGE(NodeNameExpected, "node-name-expected") \
    MESSAGE(NodePinExpected, "node-pin-expected") \
    MESSAGE(NodeArray, "node-array") \
    MESSAGE(SenseNeedsTwoPins, "sense-needs-two-pins") \
    MESSAGE(AnalogueInputDefault, "analogue-input-default") \
    MESSAGE(PowerPinExpected, "power-pin-expected") \
    MESSAGE(AliasMalformed, "alias-malformed") \
    MESSAGE(AliasBadName, "alias-bad-name") \
    MESSAGE(NodeExpectedInV, "node-expected-in-v") \
    MESSAGE(PowerPinRead, "power-pin-read") \
    MESSAGE(NotANode, "not-a-node") \
    MESSAGE(NodeExpectedInI, "node-expected-in-i") \
    MESSAGE(NotACurrentNode, "not-a-current-node") \
    MESSAGE(NestedTooDeeply, "nested-too-deeply") \
    MESSAGE(FunctionNeedsArguments, "function-needs-arguments") \
    MESSAGE(UnknownFunction, "unknown-function") \
    MESSAGE(UnexpectedKeyword, "unexpected-keyword") \
    MESSAGE(ExpressionExpected, "expression-expected") \
    MESSAGE(AfterOrAtExpected, "after-or-at-expected") \
    MESSAGE(HandlerKindExpected, "handler-kind-expected") \
    MESSAGE(MapPropertyExpected, "map-property-expected") \
    MESSAGE(SleepFormExpected, "sleep-form-expected") \
    MESSAGE(UnexpectedCharacter, "unexpected-character") \
    MESSAGE(UnterminatedString, "unterminated-string") \
    MESSAGE(BlockEndExpected, "block-end-expected") \
    MESSAGE(StatementEndExpected, "statement-end-expected") \
    MESSAGE(StatementExpected, "statement-expected") \
    MESSAGE(LabelTwice, "label-twice") \
    MESSAGE(BlocksTooDeep, "blocks-too-deep") \
    MESSAGE(LogicalMask, "logical-mask") \
    MESSAGE(SharedTimerId, "shared-timer-id") \
    MESSAGE(OpenConstruct, "open-construct") \
    MESSAGE(UnmatchedClose, "unmatched-close") \
    MESSAGE(TimingOnVariable, "timing-on-variable") \
    MESSAGE(VariableExpected, "variable-expected") \
    MESSAGE(UnknownStatement, "unknown-statement") \
    MESSAGE(NotAssignable, "not-assignable") \
    MESSAGE(ControlAssigned, "control-assigned") \
    MESSAGE(PowerPinAssigned, "power-pin-assigned") \
    MESSAGE(AnalogueInputAssigned, "analogue-input-assigned") \
    MESSAGE(PropertyAssigned, "property-assigned") \
    MESSAGE(StringPartAssigned, "string-part-assigned")
// The values follow the order of the list from 0: BusPinExpected is 0 and BadParity is 7. Adding
// or removing an entry in the middle shifts those after it, so a number kept outside the program
// would come to mean another message. A name listed twice does not compile.
enum class CompileMessage {
// Uses the name and drops the code, so the BadParity entry becomes one enumerator; an enum allows
// the comma that this leaves after the last one.
#define VELMO_COMPILE_MESSAGE_ENUM(name, code) name,
    VELMO_COMPILE_MESSAGES(VELMO_COMPILE_MESSAGE_ENUM)
#undef VELMO_COMPILE_MESSAGE_ENUM
};

// The result points to a string literal, which lives as long as the program, so a caller may keep
// the pointer and must not free it. Two entries with equal codes would still compile, since only
// the names have to differ; keeping codes distinct is up to whoever edits the list.
inline const char* messageCode(CompileMessage message) {
    switch (message) {
// The same entry now becomes a case label with its return: CompileMessage::BadParity yields
// bad-parity.
#define VELMO_COMPILE_MESSAGE_CODE(name, code) \
    case CompileMessage::name: return code;
        VELMO_COMPILE_MESSAGES(VELMO_COMPILE_MESSAGE_CODE)
#undef VELMO_COMPILE_MESSAGE_CODE
    }
    // Reached only by a value that matches no enumerator, such as an integer cast to the enum, as
    // the list gives each enumerator its case.
    return "";
}

}  // namespace velmo
