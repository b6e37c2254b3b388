// `granul view` on the bundled example: every chart of the page is well-formed SVG; the raw
// profiles stand at their scans' angles; every table downloads as CSV; the spread's table and
// error bars appear after `granul spread`; the run's files stay as they were; the results JSON
// from the run and from the report validate, agree and print as the report does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "platform/fixed_format.h"
#include "spread/spread_fixture.h"
#include "view/chart_reading.h"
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

// The page's charts of one kind, parsed, in the order of the page.
std::vector<std::unique_ptr<pugi::xml_document>> charts_of(const std::string& html,
                                                           const std::string& kind) {
  std::vector<std::unique_ptr<pugi::xml_document>> charts;
  for (const std::string& svg : svgs_of(html)) {
    auto doc = std::make_unique<pugi::xml_document>();
    EXPECT_TRUE(doc->load_string(svg.c_str())) << svg.substr(0, 200);
    if (kind.empty() || doc->child("svg").attribute("data-kind").value() == kind)
      charts.push_back(std::move(doc));
  }
  return charts;
}

TEST_F(ExampleView, EveryChartIsXmlAndTheSvgFilesAreThePagesCharts) {
  const std::string html = file_text(file(".html"));
  std::vector<std::string> charts;
  for (const std::string& svg : svgs_of(html))
    if (svg.find("data-kind=\"legend\"") == std::string::npos) charts.push_back(svg);
  // Six reflections of two panels each, three shape rules, the coefficients at three lengths,
  // four subsets of two charts each.
  ASSERT_EQ(charts.size(), 6u * 2 + 3 + 1 + 4 * 2);
  EXPECT_EQ(charts_of(html, "").size(), svgs_of(html).size());
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(classic_->path() / "figures"))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), charts.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(files[i].c_str())) << files[i];
    EXPECT_NE(file_text(files[i]).find(charts[i]), std::string::npos) << files[i];
  }
  EXPECT_NE(files.front().filename().string().find("-001-reflection-1-100-profiles.svg"),
            std::string::npos)
      << files.front();
  // The printer plot's texts are gone; its numbers stay in the report's copy of them only.
  EXPECT_EQ(html.find("FROM PLTFCO"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
}

// Point j of each raw profile's block stands at the scan's first angle plus j steps of the
// pattern file, scaled to a highest point of 1; the printer plot drew it about the centroid.
TEST_F(ExampleView, RawProfilesStandAtTheAnglesOfTheirScans) {
  const std::vector<Block> blocks = blocks_of(read_lines(file(".GEX")));
  const auto panels = charts_of(file_text(file(".html")), "profiles");
  ASSERT_EQ(panels.size(), 6u);
  const std::vector<ScanPeak> scans[2] = {scan_peaks(classic_->path() / "LAB6.IDL"),
                                          scan_peaks(classic_->path() / "LAB6NC.IDL")};
  const char* const styles[2] = {"reference", "broadened"};
  std::size_t raw = 0;  // the raw blocks come in pairs, reference first, in the run's order
  for (const Block& b : blocks) {
    if (b.title.find(" REFLECTION FOR ") == std::string::npos) continue;
    const std::size_t r = raw / 2, which = raw % 2;
    ++raw;
    SCOPED_TRACE(b.title + " of reflection " + std::to_string(r + 1));
    const ScanPeak& scan = scans[which][r];
    double top = 0;
    for (const auto& [x, y] : b.f1) top = std::max(top, y);
    const std::vector<Vertices> lines = polylines_of(panels[r]->child("svg"), styles[which]);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), b.f1.size());  // the LaB6 scans lie inside six broadened FWHM
    for (std::size_t j = 0; j < b.f1.size(); ++j) {
      EXPECT_NEAR(lines[0][j].first, scan.first + double(j) * scan.step, 1e-3) << "point " << j;
      EXPECT_NEAR(lines[0][j].second, b.f1[j].second / top, 2e-3) << "point " << j;
    }
    // The example: the 110 reference peak at 30.41 degrees, where the file has it.
    if (r == 1 && which == 0) {
      EXPECT_NEAR(scan.angle, 30.41, 1e-6);
      EXPECT_NEAR(b.f1[0].first - scan.first, 0.175, 0.1) << "the printer plot's shift";
    }
  }
  EXPECT_EQ(raw, 12u);
}

// The unfolded profile is set with its centroid on the broadened one's as the report prints it.
TEST_F(ExampleView, UnfoldedProfilesSitOnTheBroadenedCentroid) {
  const std::vector<std::string> report = read_lines(file(".GPN"));
  const auto panels = charts_of(file_text(file(".html")), "profiles");
  ASSERT_EQ(panels.size(), 6u);
  const char* const labels[] = {"   1   0   0", "   1   1   0", "   1   1   1",
                                "   2   0   0", "   2   2   0", "   2   2   2"};
  for (std::size_t r = 0; r < 6; ++r) {
    double broadened = 0;  // "1X A12 1X A3 F7.2 ...": the centroid in columns 18-24
    for (const std::string& line : report)
      if (line.rfind(std::string(" ") + labels[r] + " BRO", 0) == 0)
        broadened = std::stod(line.substr(17, 7));
    const std::vector<Vertices> unfolded = polylines_of(panels[r]->child("svg"), "unfolded");
    ASSERT_EQ(unfolded.size(), 1u);
    double sum = 0, moment = 0;
    for (const auto& [x, y] : unfolded[0]) {
      sum += y;
      moment += x * y;
    }
    EXPECT_NEAR(moment / sum, broadened, 1e-3) << labels[r];
  }
}

// The CSV of a table, from the data: URI of its download link.
std::vector<std::string> csv_of(const std::string& html, const std::string& table) {
  const std::string lead = "data-table=\"" + table + "\"";
  const std::size_t at = html.find(lead);
  if (at == std::string::npos) return {};
  const std::size_t href = html.find("href=\"data:text/csv;charset=utf-8,", at);
  const std::size_t from = html.find(',', href) + 1, to = html.find('"', from);
  std::string text;
  for (std::size_t i = from; i < to; ++i) {
    if (html[i] == '%') {
      text += static_cast<char>(std::stoi(html.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      text += html[i];
    }
  }
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST_F(ExampleView, EveryTableDownloadsAsCsv) {
  const std::string html = file_text(file(".html"));
  // The breadths of the 100 pair as the report prints them: REF 0.167 and 0.128, BRO 0.387 and
  // 0.311; their ratios 0.387/0.167 = 2.317 and 0.311/0.128 = 2.430.
  const std::vector<std::string> breadths = csv_of(html, "breadths");
  ASSERT_EQ(breadths.size(), 7u);
  EXPECT_EQ(breadths[0].substr(0, 31), "reflection,reference_two_theta,");
  EXPECT_EQ(breadths[1].substr(0, 38), "100,21.36,0.167,0.128,21.36,0.387,0.31");
  EXPECT_NE(breadths[1].find(",2.317,"), std::string::npos) << breadths[1];
  EXPECT_NE(breadths[1].find(",2.430,"), std::string::npos) << breadths[1];
  // The headline tables too, their numbers in full; a text with a comma is quoted.
  const std::vector<std::string> cases = csv_of(html, "cases");
  ASSERT_EQ(cases.size(), 10u);
  EXPECT_EQ(cases[1].rfind("1,SPANOSUM .. CAUCHY,", 0), 0u) << cases[1];
  const std::vector<std::string> subsets = csv_of(html, "subsets");
  ASSERT_EQ(subsets.size(), 5u);
  EXPECT_EQ(subsets[1].rfind("\"1   0   0, 2   0   0\",", 0), 0u) << subsets[1];
  EXPECT_EQ(csv_of(html, "unfolded").size(), 7u);
  // No spread yet: its table is not there, and the page says how to get it.
  EXPECT_TRUE(csv_of(html, "spread").empty());
  EXPECT_NE(html.find("No error bars: <code>granul spread</code>"), std::string::npos);
}

TEST_F(ExampleView, EveryAxisNamesItsQuantityAndUnit) {
  std::size_t axes = 0;
  for (const auto& chart : charts_of(file_text(file(".html")), "")) {
    if (chart->child("svg").attribute("data-kind").value() == std::string("legend")) continue;
    for (const char* which : {"xlabel", "ylabel"}) {
      const std::string text =
          chart->select_node((std::string("//text[@class='") + which + "']").c_str())
              .node()
              .child_value();
      EXPECT_TRUE(text.size() > 3 && text.back() == ')' && text.find(" (") != std::string::npos)
          << "'" << text << "'";
      ++axes;
    }
  }
  EXPECT_EQ(axes, 2u * 24);
}

TEST(RunView, AfterSpreadThePageShowsTheSpreadTableAndErrorBars) {
  RunFolder f;
  copy_example_inputs(f);
  ASSERT_EQ(run_spread(f, {"--runs", "8", "--seed", "3"}, EXAMPLE_ANSWERS).status, 0);
  ASSERT_EQ(run_tool(f.path(), {"view", EXAMPLE_NAME}).status, 0);
  const std::string html = file_text(f / "LAB6LAB6NC.html");
  const json results = json::parse(file_text(f / "LAB6LAB6NC.json"));
  const json& figures = results["spread"]["figures"];
  const std::vector<std::string> table = csv_of(html, "spread");
  ASSERT_EQ(table.size(), figures.size() + 1);
  EXPECT_EQ(table[0], "figure,unit,value,mean,sd,p16,p84,replicas,remark");
  // Each Cauchy point's bar is its ordinate times the relative sd of its breadth; the Gauss
  // rule squares the breadth, which doubles it. The 100 span/sum breadth is the third figure.
  const json& breadth = figures[2];
  ASSERT_EQ(breadth["figure"], "1   0   0 span over sum breadth (deg)");
  const double relative = breadth["std_dev"].get<double>() / breadth["measured"].get<double>();
  const auto rules = charts_of(html, "williamson-hall");
  ASSERT_EQ(rules.size(), 3u);
  for (std::size_t rule = 0; rule < 2; ++rule) {
    const pugi::xml_node svg = rules[rule]->child("svg");
    const ChartFrame fr = chart_frame(svg);
    const Vertices points = markers_of(svg, "points");
    ASSERT_EQ(points.size(), 6u);
    const pugi::xml_node bar = svg.select_node("//line[@class='errorbar points']").node();
    ASSERT_TRUE(bar) << "rule " << rule;
    const double half = std::fabs(fr.value_y(bar.attribute("y1").as_double()) -
                                  fr.value_y(bar.attribute("y2").as_double())) /
                        2;
    EXPECT_NEAR(half, points[0].second * relative * (rule == 1 ? 2 : 1),
                0.02 * half + (fr.y1 - fr.y0) / fr.h * 0.02)
        << "rule " << rule;
  }
  EXPECT_NE(html.find("Error bars: &#177; one standard deviation over 8 replicas"),
            std::string::npos);
}

TEST(RunView, WithoutThePatternFilesTheRawProfilesArePlacedByTheReportsCentroids) {
  const std::unique_ptr<RunFolder> run = classic_example_run();
  fs::remove(*run / "LAB6.IDL");
  const RunResult r = run_tool(run->path(), {"view", EXAMPLE_NAME});
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string html = file_text(*run / "LAB6LAB6NC.html");
  EXPECT_NE(html.find("The reference scan could not be read from LAB6.IDL (no such file beside "
                      "the run): it is placed by its centroid as the report prints it"),
            std::string::npos);
  EXPECT_EQ(html.find("The broadened scan could not be read"), std::string::npos);
  // The 100 reference: its centroid as printed, 21.36 degrees.
  const auto panels = charts_of(html, "profiles");
  ASSERT_EQ(panels.size(), 6u);
  const Vertices line = polylines_of(panels[0]->child("svg"), "reference").at(0);
  double sum = 0, moment = 0;
  for (const auto& [x, y] : line) {
    sum += y;
    moment += x * y;
  }
  EXPECT_NEAR(moment / sum, 21.36, 1e-3);
}

// The scans', unfolded profiles' and coefficients' plots switched off (columns 17, 21, 23):
// no empty panels, the pairs' breadths still there, the size-strain figures as before.
TEST(RunView, WithTheProfilePlotsOffThePageSaysSoAndKeepsTheBreadths) {
  RunFolder f;
  copy_example_inputs(f);
  std::vector<std::string> instructions = f.lines("LAB6.GIN");
  for (std::string& line : instructions)
    if (line.rfind("O ", 0) == 0) line = "O       N N Y Y N N N N N Y Y Y Y Y Y Y Y Y Y Y";
  f.write("LAB6.GIN", instructions);
  ASSERT_EQ(run_tool(f.path(), {"run", "--reference", "LAB6", "--broadened", "LAB6NC",
                                "--instructions", "LAB6"})
                .status,
            0);
  ASSERT_EQ(run_tool(f.path(), {"view", EXAMPLE_NAME}).status, 0);
  const std::string html = file_text(f / "LAB6LAB6NC.html");
  EXPECT_NE(html.find("The run plotted no profile of a reflection"), std::string::npos);
  EXPECT_EQ(html.find("<figure class=\"reflection\""), std::string::npos);
  EXPECT_EQ(csv_of(html, "breadths").size(), 7u);
  EXPECT_EQ(charts_of(html, "williamson-hall").size(), 3u);
  EXPECT_EQ(charts_of(html, "size-coefficients").size(), 4u);
}

TEST(RunView, FiftyReflectionsMakeOnePageUnderOneAndAHalfMegabytes) {
  const std::unique_ptr<RunFolder> run = fifty_reflection_run();
  ASSERT_EQ(run_tool(run->path(), {"view", FIFTY_NAME}).status, 0);
  const std::string html = file_text(*run / (std::string(FIFTY_NAME) + ".html"));
  EXPECT_LT(html.size(), 1500000u);
  EXPECT_EQ(charts_of(html, "profiles").size(), 50u);
  EXPECT_EQ(csv_of(html, "breadths").size(), 51u);
  expect_fetches_nothing(html);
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
  EXPECT_EQ(csv[0], "group,id,quantity,index,value,unit,text,warnings");
  EXPECT_NE(find_line(csv, "case,1,size,," + run["cases"][0]["size"].dump() + ",A,,"), -1);
}

}  // namespace
}  // namespace granul::test
