// The stable names of the bench's own messages (Diagnostic::code), in one
// place, so that an editor or a CI annotator can tell them apart without
// reading their text.
#pragma once

namespace velmo::testbench::bench_code {

inline constexpr char kBadLine[] = "bad-bench-line";           // the reader refuses a line of the bench
inline constexpr char kUnreadableScript[] = "unreadable-script";
inline constexpr char kNoScript[] = "no-script";
inline constexpr char kScriptError[] = "script-error";         // a part's script does not compile
inline constexpr char kBadProperty[] = "bad-property";         // a numeric property the part cannot read
inline constexpr char kBadPart[] = "bad-part-line";            // pins, CONTROLs, NODEs of a part line
inline constexpr char kBadElement[] = "bad-element";           // an element card, .model or .ic the solver refuses
inline constexpr char kBadCheck[] = "bad-check";               // a check the run could not judge
inline constexpr char kUnknownName[] = "unknown-name";         // a net, bus or part the bench lacks
// A part's errors keep the codes the library's log line gives them (see
// velmo/library_log.h): "runtime-error", "script-error", "part-error".
inline constexpr char kCheckFailed[] = "check-failed";
inline constexpr char kRunStopped[] = "run-stopped";           // the run could not go on
inline constexpr char kUnwritableOutput[] = "unwritable-output";   // --vcd, --csv
inline constexpr char kUnreadProperty[] = "unread-property";   // warning: the script reads no such property
inline constexpr char kUnhonouredOption[] = "unhonoured-option"; // warning: an .options entry the solver does not honour
inline constexpr char kDriversFight[] = "drivers-fight";       // warning: two bench lines drive one net apart

}  // namespace velmo::testbench::bench_code
