// `granul view` on the bundled example: every figure of the page is well-formed SVG whose
// markers stand where the plot data puts them; the run's files stay as they were; the results
// JSON from the run and from the report validate, agree and print as the report does.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "platform/fixed_format.h"
#include "view/view_support.h"

namespace granul::test {
namespace {

using json = nlohmann::json;

// The plot data read apart from the viewer: per block its title and its two point lists.
struct Block {
  std::string title;
  std::vector<std::pair<double, double>> f1, f2;
};

std::vector<Block> blocks_of(const std::vector<std::string>& lines) {
  std::vector<Block> blocks;
  int function = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.rfind(" BEGIN PLOT DATA", 0) == 0) {
      blocks.push_back({lines[i + 4], {}, {}});
      function = 0;
    } else if (l.rfind(" FUNCTION 1", 0) == 0) {
      function = 1;
    } else if (l.rfind(" FUNCTION 2", 0) == 0) {
      function = 2;
    } else if (l.rfind(" END PLOT DATA", 0) == 0) {
      function = 0;
    } else if (function > 0) {
      double x = 0, y = 0;
      EXPECT_EQ(std::sscanf(l.c_str(), "%lf %lf", &x, &y), 2) << l;
      (function == 1 ? blocks.back().f1 : blocks.back().f2).push_back({x, y});
    }
  }
  return blocks;
}

class ExampleView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    classic_ = classic_example_run().release();
    const RunResult r = run_tool(classic_->path(), {"view", EXAMPLE_NAME, "--svg", "figures"});
    ASSERT_EQ(r.status, 0) << r.errors;
  }
  static void TearDownTestSuite() { delete classic_; }
  static fs::path file(const std::string& extension) {
    return classic_->path() / (std::string(EXAMPLE_NAME) + extension);
  }
  static RunFolder* classic_;
};
RunFolder* ExampleView::classic_ = nullptr;

struct Frame {
  double x, y, w, h, x0, x1, y0, y1;
  double px(double v) const { return x + (v - x0) / (x1 - x0) * w; }
  double py(double v) const { return y + h - (v - y0) / (y1 - y0) * h; }
};

Frame frame_of(const pugi::xml_document& doc) {
  const pugi::xml_node r = doc.select_node("//rect[@class='frame']").node();
  return {r.attribute("x").as_double(),       r.attribute("y").as_double(),
          r.attribute("width").as_double(),   r.attribute("height").as_double(),
          r.attribute("data-x0").as_double(), r.attribute("data-x1").as_double(),
          r.attribute("data-y0").as_double(), r.attribute("data-y1").as_double()};
}

// The drawn positions of one function: its markers' centres, or its polyline's vertices.
std::vector<std::pair<double, double>> drawn(const pugi::xml_document& doc, int function) {
  std::string f = "f";
  f += std::to_string(function);
  std::vector<std::pair<double, double>> at;
  for (const pugi::xpath_node& n :
       doc.select_nodes(("//circle[@class='marker " + f + "']").c_str())) {
    at.push_back({n.node().attribute("cx").as_double(), n.node().attribute("cy").as_double()});
  }
  const pugi::xml_node line =
      doc.select_node(("//polyline[@class='line " + f + "']").c_str()).node();
  std::istringstream points(line.attribute("points").value());
  for (std::string pair; points >> pair;) {
    double x = 0, y = 0;
    if (std::sscanf(pair.c_str(), "%lf,%lf", &x, &y) == 2) at.push_back({x, y});
  }
  return at;
}

void expect_drawn(const pugi::xml_document& doc, const Frame& fr,
                  const std::vector<std::pair<double, double>>& values, int function) {
  const auto at = drawn(doc, function);
  ASSERT_EQ(at.size(), values.size()) << "function " << function;
  for (std::size_t i = 0; i < at.size(); ++i) {
    EXPECT_NEAR(at[i].first, fr.px(values[i].first), 0.5) << "point " << i + 1;
    EXPECT_NEAR(at[i].second, fr.py(values[i].second), 0.5) << "point " << i + 1;
  }
}

TEST_F(ExampleView, EveryFigureIsXmlAndDrawsEveryPointOfItsBlock) {
  const std::vector<Block> blocks = blocks_of(read_lines(file(".GEX")));
  const std::vector<std::string> svgs = svgs_of(file_text(file(".html")));
  // Six reflections of five plots each (two raw, Stokes, unfolded... ) and so on: one figure
  // per block, whatever the count.
  ASSERT_EQ(svgs.size(), blocks.size());
  ASSERT_EQ(blocks.size(), 44u);  // 6 x (2 raw + Stokes + unfolded) + 9 cases + 3 + 4 x 2
  std::map<std::string, int> checked;
  for (std::size_t i = 0; i < svgs.size(); ++i) {
    SCOPED_TRACE("figure " + std::to_string(i + 1) + blocks[i].title);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(svgs[i].c_str()));
    const std::string kind = doc.child("svg").attribute("data-kind").value();
    if (checked[kind]++ > 0) continue;  // the first figure of each kind
    const Frame fr = frame_of(doc);
    expect_drawn(doc, fr, blocks[i].f1, 1);
    expect_drawn(doc, fr, blocks[i].f2, 2);
  }
  EXPECT_EQ(checked.size(), 7u);  // raw, stokes, unfolded, case, fcoef, strain, size
  // The --svg files are the same figures, each a document of its own.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(classic_->path() / "figures")) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(entry.path().c_str())) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 44);
}

TEST_F(ExampleView, LeavesTheRunsFilesAndRefusesToOverwriteThePage) {
  std::map<std::string, std::string> before;
  for (const char* ext : {".GPN", ".GEX", ".GPL", ".json"}) before[ext] = file_text(file(ext));
  const RunResult again = run_tool(classic_->path(), {"view", EXAMPLE_NAME});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.errors.find("give --force"), std::string::npos) << again.errors;
  const RunResult forced = run_tool(classic_->path(), {"view", EXAMPLE_NAME, "--force"});
  EXPECT_EQ(forced.status, 0) << forced.errors;
  for (const auto& [ext, text] : before) EXPECT_EQ(file_text(file(ext)), text) << ext;
}

TEST_F(ExampleView, BrokenPlotDataNamesTheFileAndLine) {
  RunFolder f;
  fs::copy_file(file(".GPN"), f / "BROKEN.GPN");
  std::vector<std::string> gex = read_lines(file(".GEX"));
  gex.resize(210);  // inside the points of the second block, which begins on line 204
  f.write("BROKEN.GEX", gex);
  const RunResult r = run_tool(f.path(), {"view", "BROKEN"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.errors.find("BROKEN.GEX line 211: the plot-data block that begins on line 204"),
            std::string::npos)
      << r.errors;
  EXPECT_FALSE(f.exists("BROKEN.html"));
}

// ---- the results JSON ----

bool validates(const fs::path& document) {
  const fs::path schema = fs::path(GRANUL_SOURCE_DIR) / "src/results/results.schema.json";
  const std::string command =
      "python3 -c 'import json,sys,jsonschema; jsonschema.Draft202012Validator("
      "json.load(open(sys.argv[1]))).validate(json.load(open(sys.argv[2])))' " +
      quoted(schema.string()) + " " + quoted(document.string());
  return std::system(command.c_str()) == 0;
}

// The report lines that a results JSON prints, made with the report's own layouts.
std::vector<std::string> printed_lines(const json& doc) {
  std::vector<std::string> lines;
  const auto f = [](const json& v) { return v.get<float>(); };
  for (const json& r : doc["reflections"]) {
    lines.push_back(format_line(
        "1X A12 1X ' UNF' F6.2 F9.2 2X F6.3 6( 3X F6.3 ) I6 2F7.4",
        {r["label"].get<std::string>(), f(r["centroid_two_theta"]), f(r["relative_area"]),
         f(r["integral_breadth"]), f(r["fwhm"]), f(r["span_over_sum"]),
         f(r["integral_breadth_cos"]), f(r["fwhm_cos"]), f(r["span_over_sum_cos"]),
         f(r["second_moment"]), r["ncoef"].get<int>(), f(r["damp"]), f(r["power"])}));
  }
  for (const json& c : doc["cases"]) {
    lines.push_back(format_line("' PARAMETER <D(A)> =' F12.1 ' ANGSTROMS.'", {f(c["size"])}));
    lines.push_back(format_line("' PARAMETER EPSILON =' E12.5", {f(c["epsilon"])}));
  }
  for (const json& s : doc["subsets"]) {
    for (const std::string& l :
         format_lines("' ***EFFECTIVE CRYSTALLITE SIZE ' F11.1 ' ANGSTROMS**' / "
                      "' ***USING POINTS ' I3 ' TO ' I3 ' IN A(L) CURVE' / "
                      "' ***AVERAGE STRAIN VALUE IN SIZE RANGE ' E12.4 ' *****' / "
                      "' ***FROM INTERVAL ' I3 ' TO ' I3 ', STEP LENGTH ' F5.1 ' ANGSTROMS**' / "
                      "' ***STRAIN AT L =  50 ANG ' E12.4 / ' ***STRAIN AT L = 100 ANG ' E12.4 / "
                      "' ***STRAIN AT L = 200 ANG ' E12.4",
                      {f(s["effective_size"]), s["fit_from"].get<int>(), s["fit_to"].get<int>(),
                       f(s["average_strain"]), s["average_from"].get<int>(),
                       s["average_to"].get<int>(), f(s["column_length_step"]), f(s["strain_50"]),
                       f(s["strain_100"]), f(s["strain_200"])})) {
      lines.push_back(l);
    }
  }
  return lines;
}

// A figure as the plot data prints it.
std::string e12(const json& v) { return format_line("E12.5", {v.get<float>()}); }

TEST_F(ExampleView, ResultsFromRunAndFromReportValidateAgreeAndPrintAsTheReport) {
  const std::unique_ptr<RunFolder> tool = tool_example_run();
  const fs::path from_run = tool->path() / "LAB6LAB6NC.json";
  const fs::path from_report = file(".json");
  ASSERT_TRUE(fs::exists(from_run));
  EXPECT_TRUE(validates(from_run));
  EXPECT_TRUE(validates(from_report));
  const json run = json::parse(file_text(from_run));
  const json view = json::parse(file_text(from_report));
  EXPECT_EQ(run["source"], "run");
  EXPECT_EQ(view["source"], "report");
  // Six reflections, nine cases, four subsets in both; each line that a figure prints is a
  // line of the report, and the two files print the same lines.
  ASSERT_EQ(run["reflections"].size(), 6u);
  ASSERT_EQ(run["cases"].size(), 9u);
  ASSERT_EQ(run["subsets"].size(), 4u);
  const std::vector<std::string> printed = printed_lines(run);
  EXPECT_EQ(printed_lines(view), printed);
  const std::vector<std::string> report = read_lines(file(".GPN"));
  for (const std::string& line : printed) EXPECT_NE(find_line(report, line), -1) << line;
  for (const char* key : {"run", "cases"}) EXPECT_EQ(run[key].size(), view[key].size());
  // What the report does not print comes from the plot data, to its five digits.
  for (std::size_t s = 0; s < 4; ++s) {
    EXPECT_EQ(run["subsets"][s]["members"], view["subsets"][s]["members"]);
    const json& a = run["subsets"][s]["A"];
    ASSERT_EQ(view["subsets"][s]["A"].size(), a.size());
    for (std::size_t n = 0; n < a.size(); ++n) {
      EXPECT_EQ(e12(view["subsets"][s]["A"][n]), e12(a[n])) << "A(" << n + 1 << ")";
    }
    EXPECT_NEAR(view["subsets"][s]["slope"].get<double>(), run["subsets"][s]["slope"].get<double>(),
                1e-3 * std::fabs(run["subsets"][s]["slope"].get<double>()));
  }
  for (std::size_t r = 0; r < 6; ++r) {
    EXPECT_EQ(view["reflections"][r]["coefficients"].size(),
              run["reflections"][r]["ncoef"].get<std::size_t>());
  }
  // The CSV holds the same figures, one a row.
  const std::vector<std::string> csv = read_lines(tool->path() / "LAB6LAB6NC.csv");
  EXPECT_EQ(csv[0], "group,id,quantity,index,value,unit,warnings");
  EXPECT_NE(find_line(csv, "case,1,size,," + run["cases"][0]["size"].dump() + ",A,"), -1);
}

}  // namespace
}  // namespace granul::test
