// The analogue element cards of a bench file, in SPICE's form, so that the
// same lines mean the same to ngspice:
//
//   Rname n1 n2 value
//   Cname n1 n2 value
//   Lname n1 n2 value
//   Vname n+ n- [[DC] value] [AC [magnitude [phase]]] [transient]
//   Iname n+ n- [[DC] value] [AC [magnitude [phase]]] [transient]
//   Ename n+ n- nc+ nc- gain          Gname n+ n- nc+ nc- transconductance
//   Fname n+ n- Vname gain            Hname n+ n- Vname transresistance
//   Sname n+ n- nc+ nc- model [ON|OFF]
//   Dname n+ n- model [area]
//
// with transient one of PULSE(V1 V2 TD TR TF PW PER), SIN(VO VA FREQ TD
// THETA PHASE), EXP(V1 V2 TD1 TAU1 TD2 TAU2) and PWL(T1 V1 T2 V2 …).
// Parentheses and commas separate values as blanks do. Values are SPICE
// numbers (spice_value.h).
#pragma once

#include <string>

#include "testbench/analogue/circuit.h"

namespace velmo::analogue {

// True for the first letter of a card this parser takes (a letter of
// element_kinds.h, any case).
bool isElementCard(const std::string& card);

// Adds the element of one card (continuation lines already joined) to the
// circuit. False, with the reason, for a card that is not right. The
// models and sources a card names are found later, by Circuit::bind.
bool addElementCard(const std::string& card, Circuit& circuit, std::string& error);

}  // namespace velmo::analogue
