// The figures of a classic run's page and the tables beside them: one panel per reflection in
// a grid, the Williamson-Hall lines of each shape rule, the Warren-Averbach curves of each
// subset, the breadths of each pair and the spread of every figure when `granul spread` ran.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "view/fit_page.h"
#include "view/plot_data.h"
#include "view/run_profiles.h"

namespace granul {

struct RunFiguresInput {
  std::string name;  // the run's output name
  const std::vector<std::string>* report = nullptr;
  const std::vector<PlotBlock>* blocks = nullptr;
  const nlohmann::ordered_json* results = nullptr;  // the headline figures, or none
  const PatternScans* reference = nullptr;          // the run's pattern files
  const PatternScans* broadened = nullptr;
};

// Appends the sections to `s`, and each chart to `figures` for a file of its own.
void run_figures(std::string& s, const RunFiguresInput& in, std::vector<PageFigure>& figures);

}  // namespace granul
