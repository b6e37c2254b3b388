// `granul view`: checks first, then reads the run's files, then writes only files of its own.
#include "view/view_tool.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "cli/commands.h"
#include "platform/errors.h"
#include "platform/output_guard.h"
#include "platform/tool_status.h"
#include "platform/whole_file.h"
#include "results/results_json.h"
#include "view/fit_view.h"
#include "view/page.h"
#include "view/results_check.h"

namespace granul {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Makes the page of a finished run and, on request, one SVG file per figure. add_view_command
// fills a ViewRequest from the command line, run_view runs the work and turns its outcome into a
// status, and view does the steps in order: refuse, read, build the page in memory, check the
// figure files, write. A whole-pattern fit is passed on to view_fit at the start. PageInput holds
// pointers to locals of view, so those must stay alive until view_page has returned.
fs::path with(const std::string& base, const char* extension) { return base + extension; }

// Under a temporary name first, renamed into place when whole: a failure leaves no half page.
void write_file(const fs::path& path, const std::string& text) {
  write_whole_files(std::vector<OutputView>{{path, text}});
}

// Returns one path per figure in the same order, and view relies on index i meaning the same
// figure in both lists. Numbers start at 1 and are padded to three digits, as in
// NAME-001-slug.svg, so a sorted folder keeps the order of the page.
std::vector<fs::path> svg_paths(const ViewRequest& r, const std::string& name,
                                const std::vector<PageFigure>& figures) {
  std::vector<fs::path> paths;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    char number[24];
    std::snprintf(number, sizeof number, "%03zu", i + 1);
    paths.push_back(fs::path(r.svg_dir) / (name + "-" + number + "-" + figures[i].slug + ".svg"));
  }
  return paths;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that could not be opened has failed without reaching its end, and that throws; an empty
  // file gives an empty text.
  if (!in && !in.eof()) throw InputError(path.string() + ": cannot be read");
  return text.str();
}

// The figures of NAME.json when it belongs to the report; else read from the report, and
// written as NAME.json and NAME.csv when there are none, never over a file that is there.
json headline_figures(const std::string& base, const std::string& name,
                      const std::vector<std::string>& report, const std::vector<PlotBlock>& blocks,
                      std::string& origin, std::ostream& out, std::ostream& err) {
  const fs::path json_path = with(base, ".json");
  const std::string report_path = base + ".GPN";
  const ReportHeading heading = read_heading(report);
  // Noted once, before this function writes anything: the text about the origin and the decision
  // to write both depend on what was there at the start.
  const bool exists = fs::exists(json_path);
  if (exists) {
    json doc = checked_results(file_text(json_path), json_path.string());
    // An empty text means the JSON belongs to this report. Only then are its figures used, since
    // NAME.json may be left from another run under the same name.
    const std::string mismatch = identity_mismatch(doc, heading);
    if (mismatch.empty()) {
      origin = "From " + json_path.filename().string() + ", written by the run.";
      return doc;
    }
    // A mismatch is no failure: it is reported on err, and the page is still made from the report.
    err << "granul view: " << json_path.string() << " is not of this report's run: " << mismatch
        << "; the figures are read from the report\n";
  }
  json doc = results_from_report(report, report_path, blocks, name);
  identify_report(doc, heading, report_path);
  origin = "Read from the report " + name + ".GPN and its plot data" +
           (exists ? " (" + json_path.filename().string() + " is of another run)." : ".");
  // Another run's NAME.json stays as it is, and no CSV is written then either, so the figures live
  // in the page alone.
  if (exists) return doc;
  write_file(json_path, doc.dump(2) + "\n");
  out << "granul view: wrote " << json_path.string() << "\n";
  const fs::path csv_path = with(base, ".csv");
  // Checked on its own, because a CSV may be there without its JSON; it is kept too.
  if (!fs::exists(csv_path)) {
    write_file(csv_path, results_csv(doc));
    out << "granul view: wrote " << csv_path.string() << "\n";
  }
  return doc;
}

// A fit's page when asked for, or when NAME.fit.json is all there is of that name.
bool fit_asked(const ViewRequest& r) {
  // With both NAME.GPN and NAME.fit.json present the run's page is made, unless --fit is given.
  return r.fit || (!fs::exists(with(r.name, ".GPN")) && fs::exists(with(r.name, ".fit.json")));
}

int view(const ViewRequest& r, std::ostream& out, std::ostream& err) {
  if (fit_asked(r)) return view_fit(r, out, err);
  const std::string base = r.name;
  // `base` keeps the folder for finding files, `name` is its last part for titles and file names:
  // "runs/ab" gives "ab".
  const std::string name = fs::path(base).filename().string();
  const fs::path html = with(base, ".html");
  // The run's own files are read, never written, whatever path leads to them.
  const std::vector<fs::path> inputs{with(base, ".GPN"), with(base, ".GEX"), with(base, ".json"),
                                     with(base, ".csv")};
  // Done before any reading, so a refusal leaves nothing changed. A text that is not empty is the
  // reason for it.
  if (const std::string refused = output_refusal({html}, inputs, r.force); !refused.empty()) {
    err << "granul view: " << refused << "\n";
    return STATUS_REFUSED;
  }
  const std::vector<std::string> report = read_text_lines(with(base, ".GPN"));
  const std::vector<PlotBlock> blocks = read_plot_data_file(with(base, ".GEX"));
  // The results are set further down, once headline_figures has found them; the null pointer holds
  // their place until then.
  PageInput in{name, read_heading(report), &report, &blocks, nullptr, ""};
  // The pattern files place the profiles at their angles; the page says so when one is missing.
  const fs::path folder = fs::path(base).parent_path();
  // The pattern files are looked for beside the run, under the names its report gives, and not in
  // the working directory.
  const PatternScans reference = read_pattern_scans(folder, in.heading.reference_file);
  const PatternScans broadened = read_pattern_scans(folder, in.heading.broadened_file);
  in.reference_scans = &reference;
  in.broadened_scans = &broadened;
  // May write NAME.json and NAME.csv, and fills in.results_origin through the reference. The
  // returned value is kept in a local because in.results points to it.
  const json figures = headline_figures(base, name, report, blocks, in.results_origin, out, err);
  in.results = &figures;
  const ViewPage page = view_page(in);
  const std::vector<fs::path> svgs =
      r.svg_dir.empty() ? std::vector<fs::path>() : svg_paths(r, name, page.figures);
  // The names of the figure files depend on the page's figures, so this check can't be made
  // earlier. It stands before the first write of the page, so a refusal here leaves no page
  // without its figures, though NAME.json and NAME.csv may have been written by now.
  if (const std::string refused = output_refusal(svgs, inputs, r.force); !refused.empty()) {
    err << "granul view: " << refused << "\n";
    return STATUS_REFUSED;
  }
  write_file(html, page.html);
  out << "granul view: wrote " << html.string() << "\n";
  if (!svgs.empty()) fs::create_directories(r.svg_dir);
  for (std::size_t i = 0; i < svgs.size(); ++i) {
    // The figures are made to stand inside the page, where an XML declaration has no place; as
    // files of their own they get one.
    write_file(svgs[i], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + page.figures[i].svg);
  }
  if (!svgs.empty())
    out << "granul view: wrote " << svgs.size() << " figures in " << r.svg_dir << "\n";
  return 0;
}

}  // namespace

int run_view(const ViewRequest& r, std::ostream& out, std::ostream& err) {
  // The lambda puts off the work until run_tool_command calls it, and what it returns becomes the
  // command's status.
  return run_tool_command(
      err, "view", [&] { return view(r, out, err); },
      OwnFailure<std::exception>{"", STATUS_INPUT_ERROR});
}

void add_view_command(CLI::App& app, int& status) {
  // The options write into this request and the callback reads it while the command line is
  // parsed, after this function has returned. The callback's copy of the shared pointer keeps it
  // alive until then.
  auto request = std::make_shared<ViewRequest>();
  CLI::App* cmd = app.add_subcommand(
      "view",
      "Makes NAME.html, one page of a finished run from NAME.GPN and NAME.GEX: its headline\n"
      "figures, one panel per reflection with its profiles at their scans' angles (read from\n"
      "the pattern files beside the run), the Williamson-Hall and Warren-Averbach figures, the\n"
      "spread of `granul spread` when NAME.json holds it, tables downloadable as CSV, and the\n"
      "report. NAME.json and NAME.csv are written from the report when the run left none; the\n"
      "run's own files are never changed.\n"
      "For a whole-pattern fit (NAME.fit.json, and no NAME.GPN, or with --fit) it makes\n"
      "NAME.fit.html: the fit over the whole range and per line, the Williamson-Hall lines, the\n"
      "A(L) curves, the size distribution and the reflections' breadths.");
  cmd->add_option("NAME", request->name,
                  "the run's output name, the reference name followed by the broadened name "
                  "(optionally behind a folder)")
      ->required();
  cmd->add_flag("--force", request->force,
                "overwrite the page (NAME.html, or NAME.fit.html) and the figure files");
  cmd->add_option("--svg", request->svg_dir, "also write one .svg file per figure in this folder");
  cmd->add_flag("--fit", request->fit,
                "the page of the fit NAME.fit.json, written as NAME.fit.html");
  // `status` is held by reference, so the caller's variable must outlive the parsing; it is left
  // alone when another subcommand runs.
  cmd->callback([request, &status] { status = run_view(*request, std::cout, std::cerr); });
}

}  // namespace granul
