// The HTML page of a finished run: its heading, a summary of the headline figures, one SVG
// figure per plot-data block in the order of the run, and the full report text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "view/plot_data.h"
#include "view/report_reader.h"

namespace granul {

struct PageInput {
  std::string name;  // the run's output name
  ReportHeading heading;
  const std::vector<std::string>* report = nullptr;
  const std::vector<PlotBlock>* blocks = nullptr;
  const nlohmann::ordered_json* results = nullptr;  // the headline figures, or none
  std::string results_origin;                       // where they come from, said on the page
};

// One self-contained page: no network, no fonts or frameworks, a few lines of plain script.
std::string view_page(const PageInput& in);

// The page's style sheet, shared by every page the viewer makes.
const char* page_style();

}  // namespace granul
