// The HTML page of a finished run: its heading, a summary of the headline figures, its figures
// and tables (one panel per reflection, the size-strain figures, the spread when there is one)
// and the report text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "view/fit_page.h"
#include "view/plot_data.h"
#include "view/report_reader.h"
#include "view/run_profiles.h"

namespace granul {

struct PageInput {
  std::string name;  // the run's output name
  ReportHeading heading;
  const std::vector<std::string>* report = nullptr;
  const std::vector<PlotBlock>* blocks = nullptr;
  const nlohmann::ordered_json* results = nullptr;  // the headline figures, or none
  std::string results_origin;                       // where they come from, said on the page
  const PatternScans* reference_scans = nullptr;    // the run's pattern files, as found
  const PatternScans* broadened_scans = nullptr;
};

struct ViewPage {
  std::string html;
  std::vector<PageFigure> figures;  // the charts of the page, in its order
};

// One self-contained page: no network, no fonts, frameworks or script.
ViewPage view_page(const PageInput& in);

// The page's style sheet, shared by every page the viewer makes.
const char* page_style();

}  // namespace granul
