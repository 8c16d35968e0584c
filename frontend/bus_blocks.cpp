// The I2C, SPI and UART statements: which part pins carry each bus and the
// bus settings the slave engines run with.
#include <cmath>

#include "frontend/compiler.h"
#include "program/numeric.h"

namespace velmo {

namespace {

// PIN name: a scalar PIN variable declared earlier; its pin number.
bool parsePinReference(Compiler& c, int32_t& out) {
    if (c.current().kind != TokenKind::Word)
        return c.error(CompileMessage::BusPinExpected, "PIN name expected, found " + c.describeToken());
    const std::string name(c.current().text);
    const int32_t index = c.findName(name);
    if (index < 0 || c.program.variables[index].cls != VarClass::Pin || c.program.variables[index].isArray)
        return c.error(CompileMessage::BusPinNotDeclared,
                       name + " must be declared as a single PIN first (PIN " + name + ")");
    out = c.program.variables[index].firstPin;
    c.advance();
    return true;
}

// A numeric setting: an optionally negated whole Number literal within
// [low, high]; anything else is the setting's own message.
bool parseSetting(Compiler& c, int32_t low, int32_t high, const char* message, int32_t& out) {
    const bool negative = c.isOperator("-");
    if (negative) c.advance();
    const Token& t = c.current();
    if (t.kind != TokenKind::Number || t.value != std::floor(t.value))
        return c.error(CompileMessage::BusSettingOutOfRange, message);
    // Literals carry no sign, so the magnitude is 0 .. INT32_MAX: saturating
    // keeps a huge literal out of range instead of wrapping into it.
    const int32_t magnitude = toInt32(t.value);
    const int32_t value = negative ? -magnitude : magnitude;
    if (value < low || value > high) return c.error(CompileMessage::BusSettingOutOfRange, message);
    c.advance();
    out = value;
    return true;
}

// pin ',' pin WORD expression: the head that I2C and UART share.
bool parseBusHead(Compiler& c, int32_t& firstPin, int32_t& secondPin, Keyword word, ExprPtr& value) {
    if (!parsePinReference(c, firstPin) || !c.expectOperator(",") || !parsePinReference(c, secondPin)) return false;
    if (!c.expectWord(word)) return false;
    value = c.parseExpression();
    return value != nullptr;
}

}  // namespace

// I2C sda ',' scl ADDRESS expression [REGISTERS name]
bool Compiler::parseI2cBlock() {
    advance();
    if (program.i2c.declared) return error(CompileMessage::DuplicateI2cBlock, "only one I2C block per part");
    I2cSetup& setup = program.i2c;
    if (!parseBusHead(*this, setup.sdaPin, setup.sclPin, Keyword::ADDRESS, setup.address)) return false;
    if (isWord(Keyword::REGISTERS)) {
        advance();
        const int32_t index = current().kind == TokenKind::Word ? findName(current().text) : -1;
        const Variable* v = index < 0 ? nullptr : &program.variables[index];
        if (!v || !v->isArray || !holdsNumbers(v->cls))
            return error(CompileMessage::RegistersNotIntArray, "REGISTERS needs an INT array, e.g. INT REG[64]");
        setup.registers = index;
        advance();
    }
    setup.declared = true;
    return true;
}

// SPI select ',' clock ',' datain ',' dataout { MODE n | BITS n | LSBFIRST }
bool Compiler::parseSpiBlock() {
    advance();
    if (program.spi.declared) return error(CompileMessage::DuplicateSpiBlock, "only one SPI block per part");
    SpiSetup& setup = program.spi;
    int32_t* pins[] = {&setup.selectPin, &setup.clockPin, &setup.dataInPin, &setup.dataOutPin};
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && !expectOperator(",")) return false;
        if (!parsePinReference(*this, *pins[i])) return false;
    }
    for (;;) {
        if (isWord("MODE")) {
            advance();
            if (!parseSetting(*this, 0, 3, "SPI MODE is 0, 1, 2 or 3", setup.mode)) return false;
        } else if (isWord("BITS")) {
            advance();
            if (!parseSetting(*this, 1, 32, "SPI BITS is 1 to 32", setup.bits)) return false;
        } else if (isWord("LSBFIRST")) {
            advance();
            setup.lsbFirst = true;
        } else {
            break;
        }
    }
    setup.declared = true;
    return true;
}

// UART tx ',' rx BAUD expression { BITS n | PARITY N|O|E | STOP n }
bool Compiler::parseUartBlock() {
    advance();
    if (program.uart.declared) return error(CompileMessage::DuplicateUartBlock, "only one UART block per part");
    UartSetup& setup = program.uart;
    if (!parseBusHead(*this, setup.txPin, setup.rxPin, Keyword::BAUD, setup.baud)) return false;
    for (;;) {
        if (isWord("BITS")) {
            advance();
            if (!parseSetting(*this, 5, 9, "UART BITS is 5 to 9", setup.bits)) return false;
        } else if (isWord("PARITY")) {
            advance();
            const int32_t parity = isWord("N") ? 0 : isWord("O") ? 1 : isWord("E") ? 2 : -1;
            if (parity < 0) return error(CompileMessage::BadParity, "PARITY is N, E or O");
            setup.parity = parity;
            advance();
        } else if (isWord(Keyword::STOP)) {
            advance();
            if (!parseSetting(*this, 1, 2, "UART STOP is 1 or 2", setup.stopBits)) return false;
        } else {
            break;
        }
    }
    setup.declared = true;
    return true;
}

}  // namespace velmo
