// The analogue elements a script declares, as the model stamps them.
#pragma once

namespace velmo {

// One NODE output: a voltage (default), current or resistance between nodeA
// and nodeB (-1 = ground). Node numbers index Engine::nodeNames().
struct NodeOutput { int nodeA = -1; int nodeB = -1; bool isCurrent = false; bool isResistance = false; };
// One SENSE element between two NODEs.
struct SensePair { int nodeA = -1; int nodeB = -1; };

}  // namespace velmo
