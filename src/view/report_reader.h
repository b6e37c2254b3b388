// The headline figures of a finished run read back from its report (the breadth table's "UNF"
// rows or detailed paragraphs, the integral-breadth cases, the Warren-Averbach blocks) with the
// project's fixed-format reader, completed from the plot-data blocks with what the report does
// not print (coefficients, fitted lines, the A(L) and strain tables).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "view/plot_data.h"

namespace granul {

// The run heading of a report.
struct ReportHeading {
  std::string reference_file, broadened_file;    // as typed, with extension
  std::string reference_title, broadened_title;  // the title records
  std::string reference_date, broadened_date;
  std::string stamp;       // the date and time of the run
  bool completed = false;  // the report ends with RUN COMPLETED
};
ReportHeading read_heading(const std::vector<std::string>& report);

// The results JSON of a run (the layout of results_json) from its report lines and its
// plot-data blocks; `name` is the run's output name. Figures that neither prints are null.
// A line of a known layout whose numbers cannot be read throws InputError naming `source`.
nlohmann::ordered_json results_from_report(const std::vector<std::string>& report,
                                           const std::string& source,
                                           const std::vector<PlotBlock>& blocks,
                                           const std::string& name);

}  // namespace granul
