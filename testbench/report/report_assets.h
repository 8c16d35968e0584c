// The report page's style sheet and script, built into velmo from
// page.css and page.js beside this file.
#pragma once

namespace velmo::testbench::report {

extern const char* const kReportStyle;
extern const char* const kReportScript;

}  // namespace velmo::testbench::report
