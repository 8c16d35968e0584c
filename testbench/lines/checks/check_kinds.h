// The kinds of .check, in one table. A kind is the word after .check (at,
// period, ...); each is one unit in this folder that owns its reader, its
// placement in the circuit, its judgement and the lines of reference that
// docs/bench.md and an editor's hover show for it.
//
// Adding a kind of check:
//   1. write its unit, testbench/lines/checks/NAME.cpp, defining
//        const CheckKind nameCheck = {"name", ".check name ...", "what it checks", readName, placeName};
//      whose reader takes the words after the kind's with the BenchLine
//      readers into its own record (CheckLine::detail) and says what the
//      check looks at (check_words.h), and whose placer finds its nets
//      and adds its BenchCheck to the circuit;
//   2. add KIND(nameCheck) to VELMO_CHECK_KINDS below, where the docs
//      should list it;
//   3. run velmo_reference_tables docs/bench.md, and test it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "testbench/file/bench_file.h"
#include "testbench/file/bench_line.h"

namespace velmo::testbench {

class Placement;   // testbench/circuit/placement.h

// Reads the words after the kind's into `check` (its line, text and kind
// already set).
using CheckReader = bool (*)(BenchLine& line, BenchFile& bench, CheckLine& check);
// Finds the check's nets in the circuit and adds its judgement to it;
// false having failed at the line.
using CheckPlacer = bool (*)(const CheckLine& check, Placement& circuit);

struct CheckKind {
    std::string_view word;     // lower case: "at", "period"
    std::string_view written;  // how it is written
    std::string_view text;     // what it checks, one sentence
    // Null for a form that another kind's reader hands over to (.check at
    // TIME V(out) ..., read by `at` once it sees the signal).
    CheckReader read;
    CheckPlacer place;
};

// Every kind, in the order the docs list them and the messages name them.
#define VELMO_CHECK_KINDS(KIND)                                                               \
    KIND(atCheck) KIND(definedCheck) KIND(noConflictCheck) KIND(edgesCheck)                   \
    KIND(logCheck) KIND(noLogCheck)                                                           \
    KIND(analogueAtCheck) KIND(minCheck) KIND(maxCheck) KIND(crossCheck) KIND(measCheck)     \
    KIND(periodCheck) KIND(freqCheck) KIND(dutyCheck) KIND(widthCheck) KIND(delayCheck)       \
    KIND(setupCheck) KIND(holdCheck)

#define VELMO_DECLARE_CHECK_KIND(unit) extern const CheckKind unit;
VELMO_CHECK_KINDS(VELMO_DECLARE_CHECK_KIND)
#undef VELMO_DECLARE_CHECK_KIND

std::span<const CheckKind* const> checkKinds();

// The kind whose reader takes `word` (lower case); null for none.
const CheckKind* checkKindOf(std::string_view word);

// "AT, DEFINED, ... or HOLD": every word a check may start with.
std::string checkKindWords();

}  // namespace velmo::testbench
