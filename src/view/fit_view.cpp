// The fit's page: NAME.fit.json read and checked against its committed schema before anything
// is written, then the page and the figure files written whole together.
#include "view/fit_view.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fit/fit_outputs.h"
#include "instrument/json_schema.h"
#include "platform/errors.h"
#include "platform/output_guard.h"
#include "platform/whole_file.h"
#include "view/fit_page.h"

namespace granul {

namespace fs = std::filesystem;

namespace {

// The results as the page reads them, refused with the first fault against the schema.
nlohmann::ordered_json read_fit_results(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError("cannot open " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::parse_error& e) {
    throw InputError(path.string() + ": not a fit's results file: " + e.what());
  }
  const std::vector<std::string> faults =
      validate_json(nlohmann::json::parse(fit_results_schema_text()), doc);
  if (!faults.empty()) {
    throw InputError(
        path.string() + ": does not follow the fit's results schema: " + faults.front() +
        (faults.size() > 1 ? " (and " + std::to_string(faults.size() - 1) + " more)" : ""));
  }
  return nlohmann::ordered_json::parse(text.str());
}

fs::path svg_path(const ViewRequest& r, const std::string& name, std::size_t index,
                  const std::string& slug) {
  char number[24];
  std::snprintf(number, sizeof number, "%03zu", index + 1);
  return fs::path(r.svg_dir) / (name + "-fit-" + number + "-" + slug + ".svg");
}

constexpr int STATUS_REFUSED = 1;  // an output that may not be written: nothing written

}  // namespace

int view_fit(const ViewRequest& r, std::ostream& out, std::ostream& err) {
  const std::string name = fs::path(r.name).filename().string();
  const fs::path html = r.name + ".fit.html";
  // The fit's own files are read, never written, whatever path leads to them.
  const std::vector<fs::path> inputs{r.name + ".fit.json", r.name + ".fit.csv", r.name + ".fit.txt"};
  if (const std::string refused = output_refusal({html}, inputs, r.force); !refused.empty()) {
    err << "granul view: " << refused << "\n";
    return STATUS_REFUSED;
  }
  const FitPage page = fit_page(read_fit_results(r.name + ".fit.json"), name);
  std::vector<OutputFile> files{{html, page.html}};
  std::vector<fs::path> svgs;
  for (std::size_t i = 0; !r.svg_dir.empty() && i < page.figures.size(); ++i) {
    svgs.push_back(svg_path(r, name, i, page.figures[i].slug));
    files.push_back(
        {svgs.back(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + page.figures[i].svg});
  }
  if (const std::string refused = output_refusal(svgs, inputs, r.force); !refused.empty()) {
    err << "granul view: " << refused << "\n";
    return STATUS_REFUSED;
  }
  if (!r.svg_dir.empty()) fs::create_directories(r.svg_dir);
  write_whole_files(files);
  out << "granul view: wrote " << html.string() << "\n";
  if (files.size() > 1)
    out << "granul view: wrote " << files.size() - 1 << " figures in " << r.svg_dir << "\n";
  return 0;
}

}  // namespace granul
