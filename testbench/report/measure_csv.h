// The .meas results of a run as a CSV file beside the one --csv names
// (out.csv -> out.meas.csv), one row per .meas line in bench order:
//
//   line,measurement,value
//   6,tdel,6.93472e-06
//   7,none,                      (found nothing: no value)
#pragma once

#include <string>
#include <vector>

#include "testbench/measure/measurement.h"

namespace velmo::testbench {

std::string measureCsvPath(const std::string& csvPath);

// False when the file cannot be written whole.
bool writeMeasureCsv(const std::string& path, const std::vector<MeasureValue>& values);

}  // namespace velmo::testbench
