/*
 * Accepts a title line and takes all its words without storing any of them.
 */
#include "testbench/file/line_kinds.h"

namespace velmo::testbench {

namespace {

bool readTitle(BenchLine& line, BenchFile&) {
    while (!line.atEnd()) line.take();
    return true;
}

}  // namespace

const LineKind titleLine = {".title", ".title TEXT", "A title; not used.", readTitle};

}  // namespace velmo::testbench
