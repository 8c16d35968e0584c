/*
 * Describes the script language as rows, joins the bench's own rows to them and answers from the
 * joined list. Lookups by word hand out pointers to rows, for script words, bench lines and kinds
 * of check; markdownTable renders the rows of one table as text. All of them read through allRows,
 * which builds the list on its first call and leaves it unchanged afterwards, so the pointers and
 * the span stay good. The order of the rows matters twice: it is the order within the generated
 * tables, and it decides which row a word with two rows gets.
 */
#include "lsp/reference.h"

#include <iterator>
#include <vector>

#include "testbench/bench_check.h"

namespace velmo::lsp {

namespace {

using enum ReferenceTable;

// Rows in the order the docs show them.
constexpr ReferenceRow kRows[] = {
    // ---- statements ----
    {Statements, "LET AFTER AT", "[LET] target = expression [AFTER t [, t2] | AT t]",
     "Assigns the value; on a PIN or NODE, AFTER drives it t later (t2 for falling drives) and AT at the absolute time t."},
    {Statements, "IF THEN ELIF ELSEIF ELSE ENDIF", "IF cond [THEN] ... [ELIF cond ...] [ELSE ...] ENDIF",
     "Runs the first branch whose condition holds. On one line, `IF cond THEN stmt : stmt ELSE stmt` needs no ENDIF."},
    {Statements, "WHILE WEND ENDWHILE", "WHILE cond ... WEND",
     "Runs the body as long as the condition holds, testing it before each pass."},
    {Statements, "REPEAT UNTIL", "REPEAT ... UNTIL cond", "Runs the body, then again until the condition holds."},
    {Statements, "FOR TO STEP NEXT", "FOR I = first TO last [STEP s] ... NEXT [I]",
     "Counts the INT or FLOAT variable from first to last; the body runs at least once, as the limit is tested at NEXT."},
    {Statements, "SWITCH CASE DEFAULT ENDSW", "SWITCH expression CASE value: ... DEFAULT: ... ENDSW",
     "Runs the first CASE whose value matches, then falls through into the bodies after it until a BREAK."},
    {Statements, "BREAK", "BREAK", "Leaves the innermost loop, SWITCH or MAP ON."},
    {Statements, "CONTINUE", "CONTINUE", "Goes on with the next pass of the innermost loop."},
    {Statements, "GOTO", "GOTO LABEL", "Jumps to the line that starts with `LABEL:`, anywhere in the script."},
    {Statements, "END STOP", "END", "Ends the current run; the script runs again at the next event."},
    {Statements, "ON BOOT EVENT ENDON", "ON BOOT | ON EVENT [id] | ON TIMER ... ENDON",
     "A handler: its body runs only when the event matches its head (once at boot, on the event id, or on its own timer)."},
    {Statements, "MAP ENDMAP", "MAP ON PROPERTY CASE word: ... DEFAULT: ... ENDMAP",
     "At boot, runs the CASE whose first word is the part property's text, ignoring case; bodies fall through as in SWITCH."},
    {Statements, "PRINT", "PRINT a, b; c",
     "Writes one line to the simulation log: `,` puts a space between items, `;` nothing; a trailing one keeps the line open."},
    {Statements, "DATA READ RESTORE", "DATA 1, 2, \"x\" / READ A, B, S / RESTORE",
     "DATA lists values anywhere in the script, READ takes the next ones into variables, RESTORE starts again from the first."},
    {Statements, "SEED", "SEED n", "Restarts the RANDOM sequence, so that runs repeat."},
    {Statements, "ABORT", "ABORT expression", "Stops the part with the run error `ABORT text`."},
    {Statements, "SEND", "SEND 65, \"text\"; X", "Queues characters on the UART's TX pin, back to back."},
    {Statements, "CALLBACK EVERY", "CALLBACK [id] AFTER t [EVERY p]",
     "Raises event id (EI_CALLBACK without one) after t (at the absolute time t with AT), then every p."},
    {Statements, "TIMER", "TIMER [id] AFTER t [EVERY p]",
     "As CALLBACK, but does nothing while that id is still pending."},
    {Statements, "WAIT", "WAIT [event]",
     "Suspends the run until the event (any event without one); other events are dropped."},
    {Statements, "SLEEP", "SLEEP FOR t | SLEEP UNTIL t | SLEEP EI_INPUT FOR t",
     "Suspends the run for t or until time t (or until the next input change); events in between are dropped."},
    // ---- declarations ----
    {Declarations, "PIN", "PIN A, B, Q[4], D[0..7]",
     "Digital pins of the part, or arrays of them; reading gives the level, assigning drives it."},
    {Declarations, "INT INTEGER", "INT N = 0, R[16]", "Whole numbers: stores truncate toward zero."},
    {Declarations, "FLOAT REAL", "FLOAT X = 1.5, TIME T", "Numbers; `TIME name` declares one as well."},
    {Declarations, "BOOL BOOLEAN", "BOOL B", "0 or 1: a number stored takes its bit 0."},
    {Declarations, "STRING", "STRING S = \"text\"", "Text."},
    {Declarations, "NODE LIVE SENSE", "NODE IN, LIVE IN, V(OUT [, REF]), I(OUT), R(OUT), SENSE(A, B)",
     "Analogue pins: an input reads its voltage, an output drives a voltage, current or resistance, SENSE measures a current."},
    {Declarations, "POWER", "POWER VCC, GND", "Supply pins that are only shown on the part."},
    {Declarations, "NPROP TPROP", "NPROP GAIN = 2", "A number taken from the part property of the same name, with a default."},
    {Declarations, "IPROP", "IPROP ADDR = $50", "A whole number taken from the part property of the same name, with a default."},
    {Declarations, "CONTROL UNIT", "CONTROL DUTY = 50, MIN = 0, MAX = 100, STEP = 5, UNIT = \"%\"",
     "A knob set with the part's buttons; the script reads its value."},
    {Declarations, "ALIAS", "ALIAS NEW=existing name", "Another name for a variable, or the part pin a later declaration binds to."},
    {Declarations, "I2C ADDRESS REGISTERS", "I2C SDA, SCL ADDRESS a [REGISTERS R]",
     "An I2C slave on two pins; REGISTERS names the INT array it reads and writes."},
    {Declarations, "SPI", "SPI CS, SCK, MOSI, MISO [MODE 0..3] [BITS 1..32] [LSBFIRST]", "An SPI slave on four pins."},
    {Declarations, "UART BAUD", "UART TX, RX BAUD 9600 [BITS 5..9] [PARITY N|E|O] [STOP 1|2]", "A UART on two pins."},
    // ---- built-in functions ----
    {Functions, "ABS", "ABS(x)", "the absolute value of x"},
    {Functions, "SQRT", "SQRT(x)", "the square root of x"},
    {Functions, "EXP", "EXP(x)", "e to the power x"},
    {Functions, "LOG", "LOG(x)", "the natural logarithm of x"},
    {Functions, "LOG10", "LOG10(x)", "the logarithm of x to base 10"},
    {Functions, "SIN", "SIN(x)", "the sine of x radians"},
    {Functions, "COS", "COS(x)", "the cosine of x radians"},
    {Functions, "TAN", "TAN(x)", "the tangent of x radians"},
    {Functions, "ASIN", "ASIN(x)", "the arc sine of x, in radians"},
    {Functions, "ACOS", "ACOS(x)", "the arc cosine of x, in radians"},
    {Functions, "ATAN", "ATAN(x)", "the arc tangent of x, in radians"},
    {Functions, "DEG", "DEG(x)", "x radians in degrees"},
    {Functions, "RAD", "RAD(x)", "x degrees in radians"},
    {Functions, "INT", "INT(x)", "x truncated toward zero"},
    {Functions, "ROUND", "ROUND(x)", "x rounded, halves away from zero"},
    {Functions, "FRAC", "FRAC(x)", "x − INT(x)"},
    {Functions, "MIN", "MIN(a, b)", "the smaller of a and b"},
    {Functions, "MAX", "MAX(a, b)", "the larger of a and b"},
    {Functions, "POW", "POW(x, y)", "x to the power y"},
    {Functions, "LIMIT", "LIMIT(x, lo, hi)", "x clamped to lo … hi"},
    {Functions, "ASC", "ASC(s)", "the code of the first byte of s"},
    {Functions, "CHR", "CHR(n)", "the one-byte string of code n"},
    {Functions, "LEN", "LEN(s)", "the length of s in bytes"},
    {Functions, "SUBSTR", "SUBSTR(s, start [, count])", "count characters of s from start (counted from 1), or the rest"},
    {Functions, "ADC", "ADC(v, vref, bits)", "the code of v on a bits-wide converter (0 … 2^bits − 1); bits from 1 to 32"},
    {Functions, "DAC", "DAC(code, vref, bits)", "code × vref / 2^bits; bits from 1 to 32"},
    {Functions, "BCD", "BCD(x)", "the decimal digits of x packed into 4-bit groups (BCD(59) = $59)"},
    {Functions, "BIN", "BIN(x)", "4-bit groups of decimal digits back to the number (BIN($59) = 59)"},
    {Functions, "BIT", "BIT(x, n)", "bit n (0 … 63) of the 64-bit integer view of x"},
    {Functions, "V", "V(A) / V(A, B)", "the voltage of NODE A, or the difference between A and B"},
    {Functions, "I", "I(A)", "the current of a NODE output or SENSE element"},
    // ---- predefined names ----
    {Names, "TRUE FALSE ACTIVE INACTIVE T F", "TRUE", "1 and 0"},
    {Names, "PI", "PI", "3.141592653589793"},
    {Names, "SHI SLO WHI WLO FLT", "P = WHI", "drive strengths: strong high and low, weak high and low, floating"},
    {Names, "POSEDGE NEGEDGE FT TF TT FF", "IF CLK = POSEDGE", "edges: a pin compared with one is true when it changed so"},
    {Names, "EVTID", "EVTID", "the id of the event being delivered"},
    {Names, "TIME REALTIME EVTTIME", "TIME", "the simulation time in seconds"},
    {Names, "TDSCALE", "TDSCALE", "the simulator's time-dilation factor"},
    {Names, "RANDOM", "RANDOM", "the next pseudo-random number, 1 … 32768"},
    {Names, "YEAR MONTH DAY HOUR MINUTE SECOND WEEKDAY", "HOUR",
     "calendar, starting at the wall-clock time of boot (WEEKDAY: Monday 1 … Sunday 7)"},
    {Names, "I2CREG I2CDATA I2CRW", "I2CDATA", "the I2C slave's register number, data byte and R/W bit"},
    {Names, "SPIIN SPIOUT SPICOUNT", "SPIIN", "the SPI word received, the next word to send, and the words of this selection"},
    {Names, "UARTDATA", "UARTDATA", "the character the UART received"},
    // ---- events ----
    {Events, "EI_ANY", "0", "never: as a head or filter it means any event"},
    {Events, "EI_BOOT", "−1", "the start of the simulation"},
    {Events, "EI_INPUT", "−3", "an input change of the part"},
    {Events, "EI_CALLBACK", "−4", "a CALLBACK/TIMER without an id, or the end of a SLEEP"},
    {Events, "EI_I2CSTART", "−10", "the I2C slave: a START addressed to the part, with I2CRW 1 for a read"},
    {Events, "EI_I2CWRITE", "−11", "the I2C slave: a byte written, in I2CDATA, its register in I2CREG"},
    {Events, "EI_I2CREAD", "−12", "the I2C slave: before each byte sent; the handler may change I2CDATA"},
    {Events, "EI_I2CSTOP", "−13", "the I2C slave: the STOP"},
    {Events, "EI_SPISTART", "−14", "the SPI slave: the part selected"},
    {Events, "EI_SPIDATA", "−15", "the SPI slave: a word received, in SPIIN"},
    {Events, "EI_SPISTOP", "−16", "the SPI slave: the part deselected"},
    {Events, "EI_UARTRX", "−17", "a character received by the UART, in UARTDATA"},
};

// The script's rows, then the bench's: each kind of bench line documents
// itself in the bench's table of line kinds.
const std::vector<ReferenceRow>& allRows() {
    // Built in the initialiser of a local static, on the first call; concurrent first calls wait
    // for it to finish. As the vector is const, its elements do not move afterwards, which find
    // and benchCheckReferences depend on when they return addresses of them.
    static const std::vector<ReferenceRow> rows = [] {
        std::vector<ReferenceRow> out(std::begin(kRows), std::end(kRows));
        // The new row takes views of the bench's strings, not copies, so the characters behind
        // word, written and text must live as long as this list. Bench rows follow the script's,
        // but the lookups test the table too, so a script word and a bench word spelt alike do not
        // hide each other.
        for (const testbench::BenchLineReference& line : testbench::benchLineReference())
            out.push_back({BenchLines, line.word, line.written, line.text});
        // Checks have a table of their own because one check word may have several rows. find
        // leaves this table out, and benchCheckReferences reads no other.
        for (const testbench::BenchCheckReference& check : testbench::benchCheckReference())
            out.push_back({BenchChecks, check.word, check.written, check.text});
        return out;
    }();
    return rows;
}

// Cuts the list at its blanks and compares whole words: in "FOR TO STEP NEXT" the word STEP
// matches and ST does not, where a plain substring search would accept both. Case counts, so the
// caller brings the word in the case the rows use. An empty word, which a hover between words can
// ask for, matches nothing as long as single blanks separate the words.
bool names(std::string_view words, std::string_view word) {
    while (!words.empty()) {
        const size_t blank = words.find(' ');
        if (words.substr(0, blank) == word) return true;
        // The last word has no blank after it. Without this break, npos + 1 would wrap to 0,
        // nothing would be removed and the loop would not end.
        if (blank == std::string_view::npos) break;
        words.remove_prefix(blank + 1);
    }
    return false;
}

// The first row in list order wins. INT has two rows, a declaration and a function, and the
// declaration stands first, so a lookup of INT gives the declaration; reordering the blocks of
// kRows would change such answers. Null means no row, and callers test for it.
const ReferenceRow* find(std::string_view word, bool bench) {
    // With bench set, the comparison of the two truth values lets through BenchLines rows alone;
    // without it, the rows of the other tables, BenchChecks being ruled out by the first test. A
    // table added later counts as a script table unless it is excluded here too. The loop variable
    // must stay a reference, as its address is returned.
    for (const ReferenceRow& row : allRows())
        if (row.table != BenchChecks && (row.table == BenchLines) == bench && names(row.words, word)) return &row;
    return nullptr;
}

// A cell's text with its `|` escaped, as Markdown tables need.
std::string cell(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A bare bar would start a new column even inside a code span. PARITY N|E|O therefore
        // comes out as PARITY N\|E\|O and stays in one cell. Other characters pass unchanged, a
        // line feed included, so a row's text has to stay on one line.
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

// `code`, with each word of a list in code of its own.
std::string codeWords(std::string_view words) {
    std::string out;
    while (!words.empty()) {
        const size_t blank = words.find(' ');
        // The output is empty before the first word alone, so blanks land between the words and
        // not in front. "TIME REALTIME EVTTIME" becomes three code spans with a blank between
        // neighbours. The words do not go through cell, so they must hold no bar.
        if (!out.empty()) out += ' ';
        out += '`';
        out += words.substr(0, blank);
        out += '`';
        if (blank == std::string_view::npos) break;
        words.remove_prefix(blank + 1);
    }
    return out;
}

}  // namespace

// The span covers the bench's rows as well as the script's. A caller that wants one table filters
// by row.table, as completion does.
std::span<const ReferenceRow> referenceRows() { return allRows(); }

// Both lookups return a pointer into the shared list, which the caller must not free.
const ReferenceRow* scriptReference(std::string_view word) { return find(word, false); }
const ReferenceRow* benchReference(std::string_view word) { return find(word, true); }

// Collects every match where find stops at the first. The row's words are compared as a whole, not
// one by one as names does, so a check row is found only when its words field is exactly the word
// asked for. The results keep the order of the bench's own table.
std::vector<const ReferenceRow*> benchCheckReferences(std::string_view word) {
    std::vector<const ReferenceRow*> rows;
    for (const ReferenceRow& row : allRows())
        if (row.table == BenchChecks && row.words == word) rows.push_back(&row);
    return rows;
}

// The cases come from the same list macro that makes the enum, so a table added there gets its
// marker here without an edit. BenchLines, for example, gives bench-lines. The docs tool compares
// against the same macro argument, so the two cannot drift apart.
const char* tableMarker(ReferenceTable table) {
    switch (table) {
#define VELMO_REFERENCE_TABLE_MARKER(name, marker, header) \
    case ReferenceTable::name: return marker;
        VELMO_REFERENCE_TABLES(VELMO_REFERENCE_TABLE_MARKER)
#undef VELMO_REFERENCE_TABLE_MARKER
    }
    // Reached only by a value that is none of the enumerators, such as a cast could make.
    return "";
}

// The docs tool puts this text straight between the start marker's line and the end marker, so the
// last row has to end its line itself. Its --check compares the whole file byte for byte: even a
// changed blank in the layout below makes the docs count as out of date.
std::string markdownTable(ReferenceTable table) {
    std::string header;
    switch (table) {
// The third parameter is called text and not header, because a macro parameter named header would
// also replace the variable assigned in the body.
#define VELMO_REFERENCE_TABLE_HEADER(name, marker, text) \
    case ReferenceTable::name: header = text; break;
        VELMO_REFERENCE_TABLES(VELMO_REFERENCE_TABLE_HEADER)
#undef VELMO_REFERENCE_TABLE_HEADER
    }
    // The delimiter row needs as many columns as the header line, or Markdown does not take the
    // lines for a table. A table whose header in the list macro has three columns must be named
    // here.
    const bool threeColumns = table == Events || table == BenchLines || table == BenchChecks;
    std::string out = header + "\n" + (threeColumns ? "|---|---|---|\n" : "|---|---|\n");
    for (const ReferenceRow& row : allRows()) {
        if (row.table != table) continue;
        // The layout depends on the table alone. There is no default, so a new table needs a case
        // here; without one its result would be the header and no rows.
        switch (table) {
            case Events:
                // For events the written field holds the id: EI_BOOT gives its name, −1 and the
                // text. The name goes into a single code span, so an event row has one word.
                out += "| `" + std::string(row.words) + "` | " + cell(row.written) + " | " + cell(row.text) +
                       " |\n";
                break;
            case BenchLines:
            case BenchChecks:
                // The written form is escaped although it stands in a code span, as table columns
                // are split before code spans are read.
                out += "| " + codeWords(row.words) + " | `" + cell(row.written) + "` | " + cell(row.text) +
                       " |\n";
                break;
            case Names:
                // The written form, such as IF CLK = POSEDGE, has no column here; hover and the
                // completion details show it.
                out += "| " + codeWords(row.words) + " | " + cell(row.text) + " |\n";
                break;
            case Statements:
            case Declarations:
            case Functions:
                // The first column is the written form. The words of these rows serve the lookups
                // and completion and do not appear in the docs.
                out += "| `" + cell(row.written) + "` | " + cell(row.text) + " |\n";
                break;
        }
    }
    return out;
}

}  // namespace velmo::lsp
