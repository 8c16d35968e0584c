// Reads a bench file: SPICE-flavoured, one element per line.
//
//   * comment line            ; comment to the end of a line
//   + continues the line above
//   Xname ...                 an element: its kind is its first letter
//   .command ...              a dot-command
//   .end                      the rest of the file is ignored
//
// Keywords, element letters, dot-commands and net names ignore case.
// Numbers are SPICE's on every line (10n, 1.5U, 2MEG, 100ns; a lone
// capital M refused), bus values also 0x1F and 0b101. The first mistake stops the parse and is returned as a
// Diagnostic at its line; compilerLine() prints it as "FILE:LINE: error: ...".
//
// Each kind of line is one unit under testbench/lines/, registered in
// testbench/file/line_kinds.h, which says how to add one.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testbench/file/bench_file.h"
#include "testbench/file/bench_line.h"
#include "velmo/diagnostic.h"

namespace velmo::testbench {

// Parses `text` as the bench file `path`. On failure `error` says why, at
// its line (no line for the file as a whole), and `bench` is not to be used.
// `overrides`: parameters given on the command line (--set NAME=VALUE),
// which win over the bench's .param lines.
bool parseBench(const std::string& path, const std::string& text, BenchFile& bench, Diagnostic& error,
                const std::map<std::string, double>& overrides = {});

// Reads and parses the file.
bool readBench(const std::string& path, BenchFile& bench, Diagnostic& error,
               const std::map<std::string, double>& overrides = {});

// True when `path` names a bench file rather than a script: .cir, .sp,
// .spice or .bench.
bool isBenchPath(const std::string& path);

}  // namespace velmo::testbench
