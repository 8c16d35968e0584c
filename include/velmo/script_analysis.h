// What an editor, or a tool describing a part, learns from one script: the
// very compile the library runs, and around it the script's declarations,
// the uses of each name, the class of every token and the blocks that fold.
//
// analyzeScript compiles exactly as the library does; its diagnostics are
// the library's own (first the warnings, then the error and its notes),
// followed by the editor-only warnings that the simulator's log never
// shows (an unused variable, a property never read, ...). Lines and
// columns are 1-based, columns count bytes, and an end column is the one
// after the last byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmo/diagnostic.h"

namespace velmo {

// A stretch of one line.
struct SourceSpan {
    int32_t line = -1;
    int32_t column = -1;
    int32_t endColumn = -1;
};

// SYMBOL(kind, word): the kinds of a declared name, and how a reader calls them.
#define VELMO_SYMBOL_KINDS(SYMBOL)                                    \
    SYMBOL(Pin, "pin")             /* PIN: a digital pin of the part */ \
    SYMBOL(Node, "node")           /* NODE: an analogue pin or element */ \
    SYMBOL(Power, "power pin")     /* POWER: a supply pin */            \
    SYMBOL(Property, "property")   /* NPROP, TPROP, IPROP */            \
    SYMBOL(Control, "control")     /* CONTROL */                        \
    SYMBOL(Variable, "variable")   /* INT, FLOAT, BOOL, STRING, TIME */ \
    SYMBOL(Alias, "alias")         /* ALIAS new=existing */             \
    SYMBOL(Label, "label")         /* a GOTO target */                  \
    SYMBOL(Handler, "handler")     /* ON BOOT / EVENT / TIMER ... ENDON */ \
    SYMBOL(Bus, "bus")             /* an I2C, SPI or UART block */

enum class SymbolKind : int32_t {
#define VELMO_SYMBOL_ENUM(kind, word) kind,
    VELMO_SYMBOL_KINDS(VELMO_SYMBOL_ENUM)
#undef VELMO_SYMBOL_ENUM
};

const char* symbolKindWord(SymbolKind kind);

// How a digital pin is used: read, driven, both or neither.
enum class PinUse : int32_t { Unused, Input, Output, Both };

struct Declaration {
    std::string name;        // as the script names it, upper case
    SymbolKind kind = SymbolKind::Variable;
    SourceSpan at;           // the name where it is declared
    int32_t endLine = -1;    // handlers and buses: the last line of the block
    std::string type;        // the declaring word: PIN, INT, NPROP, NODE, ON EVENT, I2C, ...
    std::string boundTo;     // the part pin, node or property it binds to (an ALIAS's target)
    bool isArray = false;
    int32_t low = 0, high = 0;   // array bounds; a pin array's pins run low..high
    std::string defaultText;     // the default value as written, empty for none
    PinUse use = PinUse::Unused; // pins: how the script uses them
    int32_t reads = 0;           // uses that read the name
    int32_t writes = 0;          // uses that assign it
};

struct Reference {
    int32_t declaration = -1;    // index into ScriptAnalysis::declarations
    SourceSpan at;
    bool isDeclaration = false;  // the name where it is declared
};

// TOKEN(kind): the classes an editor colours tokens by.
#define VELMO_TOKEN_CLASSES(TOKEN) \
    TOKEN(Keyword) TOKEN(Function) TOKEN(SystemValue) TOKEN(Pin) TOKEN(Property) \
    TOKEN(Variable) TOKEN(Label) TOKEN(Number) TOKEN(String) TOKEN(Comment) TOKEN(Operator)

enum class TokenClass : int32_t {
#define VELMO_TOKEN_CLASS_ENUM(kind) kind,
    VELMO_TOKEN_CLASSES(VELMO_TOKEN_CLASS_ENUM)
#undef VELMO_TOKEN_CLASS_ENUM
};

struct ClassifiedToken {
    SourceSpan at;
    TokenClass cls = TokenClass::Keyword;
};

// A block that folds: its first and last lines, and its opening word.
struct FoldingBlock {
    int32_t line = -1;
    int32_t endLine = -1;
    std::string word;
};

// What a placed part must provide for a compiled script, from the very
// program the library runs: `velmo check --interface` prints it, and a
// bench checks its part lines against it.
struct ScriptInterface {
    std::vector<std::string> pins;   // part pin names by pin number, CONTROL bus pins after the script's own
    struct Node {
        std::string name;                // the part's analogue pin
        std::vector<std::string> roles;  // "input", "live input", "V output", "sense (+)", ...
    };
    std::vector<Node> nodes;             // by node number
    // A NODE SENSE(A, B) item: the element is A; `minus` is empty for ground.
    struct Sense {
        std::string plus, minus;
    };
    std::vector<Sense> senses;           // in the order of the script
    std::vector<std::string> powerPins;
    struct Property {
        std::string name;                // as the part names it
        std::vector<std::string> uses;   // "value" (a property variable), "MAP ON"
        std::string defaultText;         // a property variable's default as written
        // The first property variable reading it, where the script declares
        // it: a bad value in the property stops the part's boot there.
        std::string variable;            // empty for a MAP ON selector only
        int32_t line = -1;
    };
    std::vector<Property> properties;    // in the order the script first names them
    struct Control {
        std::string name;                // as the part shows it
        char bus = 'A';                  // its bus pins are CTL<bus>0 ...
        int32_t pinCount = 0;
        std::string start, min, max, step;  // as the script language prints numbers
        std::string unit;
        double startValue = 0, minValue = 0, maxValue = 100;
        int32_t firstPin = -1;           // the part pin number of CTL<bus>0
    };
    std::vector<Control> controls;
    struct I2c {
        bool declared = false;
        std::string sda, scl;
    } i2c;
    struct Spi {
        bool declared = false;
        std::string select, clock, dataIn, dataOut;
        int32_t mode = 0, bits = 8;
        bool lsbFirst = false;
    } spi;
    struct Uart {
        bool declared = false;
        std::string tx, rx;
        int32_t bits = 8;
        int32_t parity = 0;  // 0 none, 1 odd, 2 even
        int32_t stopBits = 1;
    } uart;
};

struct ScriptAnalysis {
    bool compiled = false;                  // the library would run this script
    ScriptInterface interface;              // filled when it compiled
    std::vector<Diagnostic> diagnostics;
    std::vector<Declaration> declarations;  // in the order of the script
    std::vector<Reference> references;      // in the order of the script
    std::vector<ClassifiedToken> tokens;    // in the order of the script
    std::vector<FoldingBlock> folds;
};

// Never throws for any text; a script the lexer refuses has its error and
// no tokens.
ScriptAnalysis analyzeScript(const std::string& text);

// The same analysis in two steps, for an editor that publishes the
// diagnostics of every change but asks for the uses of names and the
// classes of tokens only now and then: the constructor compiles and fills
// everything but `references` and `tokens`; complete() adds those, once,
// from the same compile. The completed analysis is analyzeScript's.
class StagedScriptAnalysis {
public:
    explicit StagedScriptAnalysis(std::string text);
    ~StagedScriptAnalysis();
    StagedScriptAnalysis(const StagedScriptAnalysis&) = delete;
    StagedScriptAnalysis& operator=(const StagedScriptAnalysis&) = delete;

    // compiled, interface, diagnostics, declarations and folds.
    const ScriptAnalysis& outline() const;
    const ScriptAnalysis& complete();

private:
    struct Steps;
    std::unique_ptr<Steps> steps_;
};

// The declaration whose name or use covers line:column, -1 for none.
int32_t declarationAt(const ScriptAnalysis& analysis, int32_t line, int32_t column);

}  // namespace velmo
