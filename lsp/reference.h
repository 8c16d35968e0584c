// The reference an editor shows on hover and offers in completion: every
// keyword, statement, built-in function, predefined name and event of the
// script language, and every kind of bench line, each once with how it is
// written and one paragraph on what it does. docs/language.md and
// docs/bench.md hold tables generated from these rows (the bench lines' from
// the bench's own table of line kinds)
// (`velmo_reference_tables`), so the docs and the editor say the same.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::lsp {

// The tables, each generated into the docs as one table.
#define VELMO_REFERENCE_TABLES(TABLE)                                                            \
    TABLE(Statements, "statements", "| Statement | Effect |")                                   \
    TABLE(Declarations, "declarations", "| Declaration | Declares |")                           \
    TABLE(Functions, "functions", "| Function | Result |")                                      \
    TABLE(Names, "names", "| Names | Meaning |")                                                \
    TABLE(Events, "events", "| Name | Id | Raised by |")                                        \
    TABLE(BenchLines, "bench-lines", "| Line | Written | What it does |")                       \
    TABLE(BenchChecks, "bench-checks", "| Check | Written | What it checks |")

enum class ReferenceTable {
#define VELMO_REFERENCE_TABLE_ENUM(name, marker, header) name,
    VELMO_REFERENCE_TABLES(VELMO_REFERENCE_TABLE_ENUM)
#undef VELMO_REFERENCE_TABLE_ENUM
};

struct ReferenceRow {
    ReferenceTable table;
    std::string_view words;    // the words the row is about, blank-separated (upper case for scripts)
    std::string_view written;  // how it is written
    std::string_view text;     // what it does, one paragraph
};

std::span<const ReferenceRow> referenceRows();

// The row of a script word (upper case) or of a bench line's first word
// (lower case: ".clock", "x"); null for none.
const ReferenceRow* scriptReference(std::string_view word);
const ReferenceRow* benchReference(std::string_view word);

// The rows of a kind of .check (the word after it, lower case: "at"),
// one for each form; empty for none.
std::vector<const ReferenceRow*> benchCheckReferences(std::string_view word);

// The marker that names a table in the docs: <!-- reference: NAME -->.
const char* tableMarker(ReferenceTable table);
// The table in Markdown, header first, each line ending in a line feed.
std::string markdownTable(ReferenceTable table);

}  // namespace velmo::lsp
