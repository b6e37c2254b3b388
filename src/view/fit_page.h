// The HTML page of a whole-pattern fit: the fit's figures of merit, the headline sizes and
// strains with their uncertainties, the fit over the whole range and per line, the
// Williamson-Hall lines, the A(L) curves, the size distribution and the reflections' breadths.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace granul {

// One chart of the page, also to be written as a file of its own.
struct PageFigure {
  std::string slug;  // a short file-name word: "pattern", "line-110", ...
  std::string svg;
};

struct FitPage {
  std::string html;
  std::vector<PageFigure> figures;  // in the order of the page
};

// `results` is NAME.fit.json, valid against its schema; `name` the NAME.
FitPage fit_page(const nlohmann::ordered_json& results, const std::string& name);

}  // namespace granul
