// Defaults of the optional host services, for hosts without an analogue side.
#include "velmo/host.h"

namespace velmo {

double Host::tdScale() { return 1.0; }
double Host::nodeVoltage(int) { return 0.0; }
void Host::requestBreak(double) {}
double Host::nodeCurrent(int) { return 0.0; }
double Host::nodeVoltageAt(int node, double) { return nodeVoltage(node); }
double Host::nodeVoltageLive(int node) { return nodeVoltage(node); }

}  // namespace velmo
