#pragma once
// The totals as a chart file, drawn as the viewer's summary window draws it.

#include "reportcsv.h"

#include <string>
#include <vector>

namespace vrlreport {

// by: as --totals names them, 0..5; svg or else PNG. False with the reason.
bool writeChart(int by, const std::vector<reportcsv::GroupRow>& rows, const std::string& path,
                bool svg, std::string& error);

} // namespace vrlreport
