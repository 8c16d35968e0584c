// The decks of tests/analogue/decks whose .meas results are compared with
// ngspice's, rather than their vectors.
#pragma once

namespace velmo::testing {

inline constexpr const char* kMeasureDecks[] = {"meas_tran_rc.cir", "meas_ac_rc.cir", "param_sweep_rc.cir"};

}  // namespace velmo::testing
