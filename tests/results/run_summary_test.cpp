// The warnings a report prints, and the figures it marks as failed, on their way into every
// output of the tools: NAME.json, NAME.csv, batch.csv, the summary at the end and the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "support/tool_run.h"

namespace granul::test {
namespace {

using json = nlohmann::json;

// The bundled example, and FLAT.IDL: LAB6NC.IDL with the counts of its first reflection (1 0 0,
// lines 3 to 193) all 50, so that the broadened line is nothing but its background.
void write_inputs(const RunFolder& dir) {
  fs::create_directories(dir / "data");
  for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN"}) {
    fs::copy_file(fs::path(GRANUL_SOURCE_DIR) / "examples" / name, dir / "data" / name);
  }
  std::vector<std::string> flat = read_lines(dir / "data" / "LAB6NC.IDL");
  for (std::size_t i = 2; i < 193; ++i) flat[i] = "     50.00";
  write_lines(dir / "data" / "FLAT.IDL", flat);
}

RunResult run_pair(const RunFolder& dir, const std::string& reference, const std::string& broadened,
                   const std::string& out) {
  return run_tool(dir.path(),
                  {"run", "--reference", "data/" + reference, "--broadened", "data/" + broadened,
                   "--instructions", "data/LAB6", "--output-dir", out});
}

// The report's warning lines, blanks trimmed: the first line of each warning.
std::vector<std::string> report_warnings(const std::vector<std::string>& report) {
  std::vector<std::string> found;
  for (const std::string& line : report) {
    for (const char* start : {" WARNING - ", " ****WARNING****", " FAILURE", " CAUTION"}) {
      if (line.rfind(start, 0) == 0) found.push_back(line.substr(1, line.find_last_not_of(' ')));
    }
  }
  return found;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

json json_of(const fs::path& path) { return json::parse(std::ifstream(path)); }

// Every warning in the JSON, its text prefixed by where it was filed ("reflection 1 0 0").
std::vector<std::string> json_warnings(const json& doc) {
  std::vector<std::string> out;
  const auto add = [&](const json& item, const std::string& where) {
    for (const json& w : item.value("warnings", json::array())) {
      out.push_back(where + " " + w["code"].get<std::string>() + ": " +
                    w["text"].get<std::string>());
    }
  };
  add(doc, "run");
  for (const json& r : doc["reflections"]) add(r, "reflection " + r["label"].get<std::string>());
  for (const json& c : doc["cases"]) add(c, "case " + c["case"].dump());
  for (const json& s : doc["subsets"]) add(s, "subset " + s["subset"].dump());
  return out;
}

class FailedReflection : public ::testing::Test {
 protected:
  void SetUp() override {
    write_inputs(dir_);
    run_ = run_pair(dir_, "LAB6", "FLAT", "out");
    ASSERT_EQ(run_.status, 0) << run_.errors;
    report_ = report_warnings(dir_.lines("out/LAB6FLAT.GPN"));
    doc_ = json_of(dir_ / "out" / "LAB6FLAT.json");
  }
  RunFolder dir_;
  RunResult run_;
  std::vector<std::string> report_;
  json doc_;
};

// Each warning line of the report is a warning of the JSON filed under its reflection, a line
// of the summary, a code in the warnings column of that reflection's CSV rows, and a part of
// the run's warnings field in batch.csv.
TEST_F(FailedReflection, EachWarningOfTheReportReachesEveryOutput) {
  // The flat line: no area, a half width in whole steps, a centre outside, a zero coefficient.
  ASSERT_GE(report_.size(), 4u);
  ASSERT_TRUE(contains(report_[0], "BROADENED PROFILE OF (   1   0   0) HAS NO POSITIVE AREA"));

  const std::vector<std::string> in_json = json_warnings(doc_);
  std::vector<std::string> csv = dir_.lines("out/LAB6FLAT.csv");
  ASSERT_EQ(csv[0], "group,id,quantity,index,value,unit,text,warnings");

  const std::string list = "data/LAB6, data/FLAT, data/LAB6, batch\n";
  dir_.write("list.csv", {list});
  const RunResult batch = run_tool(dir_.path(), {"batch", "list.csv", "--csv", "batch.csv"});
  ASSERT_EQ(batch.status, 0) << batch.errors;
  const std::vector<std::string> table = dir_.lines("batch.csv");
  ASSERT_EQ(table.size(), 2u);
  ASSERT_TRUE(contains(table[0], ",message,warnings,seconds,"));

  for (const std::string& warning : report_) {
    SCOPED_TRACE(warning);
    // Filed where it belongs: the flat line's warnings under 1 0 0; the damping fits under
    // their own reflections (whose labels the report does not print beside them).
    const auto filed = std::find_if(in_json.begin(), in_json.end(), [&](const std::string& w) {
      return w.ends_with(": " + warning) || contains(w, ": " + warning + " ");
    });
    ASSERT_NE(filed, in_json.end());
    if (contains(warning, "(   1   0   0)")) {
      EXPECT_TRUE(filed->starts_with("reflection    1   0   0 "));
    }
    const auto said = std::find_if(run_.console.begin(), run_.console.end(), [&](const auto& l) {
      return l.starts_with("warning: reflection ") && contains(l, ": " + warning);
    });
    EXPECT_NE(said, run_.console.end());
    EXPECT_TRUE(contains(table[1], warning));
  }
  // As many in the summary, the JSON and batch.csv as the report printed, with the tool's own
  // resolution warning for the flat line (it has no peak to take a breadth ratio of).
  // The summary adds a line for each flagged figure.
  std::size_t flags = 0;
  for (const json& c : doc_["cases"]) flags += c["flags"].size();
  for (const json& s : doc_["subsets"]) flags += s["flags"].size();
  const auto summary_lines = static_cast<std::size_t>(
      std::count_if(run_.console.begin(), run_.console.end(),
                    [](const std::string& l) { return l.starts_with("warning: "); }));
  EXPECT_EQ(in_json.size(), report_.size() + 1);
  EXPECT_EQ(summary_lines, in_json.size() + flags);
  EXPECT_EQ(count_of(table[1], " | ") + 1, summary_lines);
  EXPECT_EQ(std::count_if(in_json.begin(), in_json.end(),
                          [](const std::string& w) {
                            return w.starts_with("reflection    1   0   0 unresolved_broadening");
                          }),
            1);
  // Every row of 1 0 0 carries its codes; a reflection with no warning has an empty column.
  const std::string codes =
      "no_positive_area;half_width_whole_steps;resampling_centre_outside;zero_fourier_coefficient";
  EXPECT_NE(
      find_line(csv, "reflection,1 0 0,label,,,,   1   0   0," + codes + ";unresolved_broadening"),
      -1);
  EXPECT_NE(find_line(csv,
                      "reflection,1 1 0,label,,,,   1   1   0,damping_fit_failed;"
                      "damping_fit_failed"),
            -1);
  EXPECT_TRUE(run_.console.back() == "open next: granul view out/LAB6FLAT");
  EXPECT_NE(find_line(run_.console, "report: out/LAB6FLAT.GPN"), -1);
}

// The report marks the flat line's centroid and breadths not meaningful: they are null in the
// JSON and empty in the CSV, never the 20.3 degrees of a centroid at the scan's start or a
// breadth of 0. A fitted slope that is negative leaves epsilon at 0 with a flag, shown as such
// on the page.
TEST_F(FailedReflection, FiguresNotMeasuredAreNullAndBoundsAreFlagged) {
  const json& r = doc_["reflections"][0];
  ASSERT_EQ(r["label"], "   1   0   0");
  for (const char* key :
       {"centroid_two_theta", "integral_breadth", "fwhm", "span_over_sum", "second_moment",
        "integral_breadth_cos", "one_over_d", "sin_theta_over_lambda"}) {
    EXPECT_TRUE(r[key].is_null()) << key;
  }
  EXPECT_TRUE(doc_["reflections"][1]["centroid_two_theta"].is_number());  // 1 1 0 is measured
  const std::vector<std::string> csv = dir_.lines("out/LAB6FLAT.csv");
  EXPECT_NE(find_line(csv,
                      "reflection,1 0 0,centroid_two_theta,,,deg,,"
                      "no_positive_area;half_width_whole_steps;resampling_centre_outside;"
                      "zero_fourier_coefficient;unresolved_broadening"),
            -1);

  // A flag exactly where the line's slope is negative, and then an epsilon of 0.
  std::size_t flags = 0;
  for (const json& c : doc_["cases"]) {
    SCOPED_TRACE("case " + c["case"].dump());
    const bool negative = c["slope"].get<double>() < 0.0;
    const json expected = negative ? json::array({"negative_slope"}) : json::array();
    EXPECT_EQ(c["flags"], expected);
    if (negative) {
      EXPECT_EQ(c["epsilon"].get<double>(), 0.0);
    }
    flags += c["flags"].size();
    const std::string line =
        "warning: case " + c["case"].dump() + ": epsilon is set to 0: the fitted slope is negative";
    EXPECT_EQ(find_line(run_.console, line) != -1, negative);
  }
  ASSERT_GT(flags, 0u);

  const RunResult view = run_tool(dir_.path(), {"view", "out/LAB6FLAT"});
  ASSERT_EQ(view.status, 0) << view.errors;
  std::ifstream in(dir_ / "out" / "LAB6FLAT.html");
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(count_of(page, "<span class=\"flag\" title=\"epsilon is set to 0"), flags);
  EXPECT_TRUE(contains(page,
                       "<li>reflection 1 0 0: WARNING - THE BROADENED PROFILE OF (   "
                       "1   0   0) HAS NO POSITIVE AREA"));
}

// Swapped, the pair has a reference broader than its specimen: the resolution check of the
// tools warns for each of the six reflections, in the summary and the JSON.
TEST(ResolutionCheck, WarnsWhereTheSpecimenIsNoBroaderThanTheReference) {
  RunFolder dir;
  write_inputs(dir);
  const RunResult r = run_pair(dir, "LAB6NC", "LAB6", "");
  ASSERT_EQ(r.status, 0) << r.errors;
  std::size_t said = 0;
  for (const std::string& line : r.console) {
    if (line.starts_with("warning: reflection ") &&
        contains(line, "times the reference's (less than 1.2)"))
      ++said;
  }
  EXPECT_EQ(said, 6u);
  std::size_t filed = 0;
  const json doc = json_of(dir / "LAB6NCLAB6.json");
  for (const json& refl : doc["reflections"]) {
    for (const json& w : refl["warnings"]) filed += w["code"] == "unresolved_broadening" ? 1 : 0;
  }
  EXPECT_EQ(filed, 6u);
}

}  // namespace
}  // namespace granul::test
