/*
 * Expands VELMO_ELEMENT_KINDS into a table of pointers, in list order, which card parsing searches
 * by letter.
 */
#include "testbench/analogue/element_kinds.h"

namespace velmo::analogue {

namespace {

#define VELMO_ELEMENT_KIND_ENTRY(kind) &kind,
const ElementKind* const kElementKinds[] = {VELMO_ELEMENT_KINDS(VELMO_ELEMENT_KIND_ENTRY)};
#undef VELMO_ELEMENT_KIND_ENTRY

}  // namespace

std::span<const ElementKind* const> elementKinds() { return kElementKinds; }

}  // namespace velmo::analogue
