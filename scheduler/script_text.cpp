// The public door to the script language's number scanner and printer,
// which live with the program's values.
#include "velmo/script_text.h"

#include "program/number.h"
#include "program/numeric.h"
#include "program/value.h"

namespace velmo {

size_t readScriptNumber(const char* text, double& value) { return parseNumber(text, value); }

bool readPropertyNumber(const std::string& text, PropertyNumber kind, double& value) {
    switch (kind) {
        case PropertyNumber::Variable: return parsePropertyNumber(text, kPropertyVariable, value);
        case PropertyNumber::Rout: return parsePropertyNumber(text, kRoutProperty, value);
        case PropertyNumber::Acmag:
        case PropertyNumber::Control: return parsePropertyNumber(text, kAcmagProperty, value);
    }
    return false;
}

std::string scriptNumberText(double x) { return formatNumber(x); }

std::string logSafeText(std::string_view text) { return printableText(text); }

int64_t saturatedInt64(double x) { return toInt64(x); }

}  // namespace velmo
