// granul fit on the bundled example: the broadened whole pattern against the NIST LaB6 standard
// gives the model's sizes and strain; the results follow their schema with the headline figures
// at their fixed places; and the refusals: an existing file, an unreadable one, too few lines,
// a file that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <numbers>
#include <regex>
#include <sstream>
#include <thread>

#include "fit/fit_outputs.h"
#include "instrument/json_schema.h"
#include "support/child.h"
#include "support/file_bytes.h"
#include "support/tool_run.h"

namespace granul::test {
namespace {

const fs::path SOURCE(GRANUL_SOURCE_DIR);
const std::string NIST = (SOURCE / "examples" / "data" / "nist_srm660c_lab6_cuka.cif").string();
const std::string SPECIMEN = (SOURCE / "examples" / "LAB6NC.xye").string();
const std::vector<std::string> LAB6 = {"--cell", "4.15678", "--space-group", "Pm-3m"};

// The model that made LAB6NC (examples/make_example.cpp): Lorentzian size broadening of columns
// D = 250 angstrom, so D_V = D and D_A = D / 2; Gaussian strain broadening 4 e tan(theta) with
// e = 0.0015, i.e. beta_DG = 2 e and an rms strain e sqrt(2 / pi) at every L.
constexpr double TRUE_D_V = 250, TRUE_D_A = 125;
const double TRUE_RMS_STRAIN = 0.0015 * std::sqrt(2 / std::numbers::pi);

using Args = std::vector<std::string>;

Args operator+(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One fit of the whole example against the standard, shared by the tests that read it.
class FitExample : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new RunFolder;
    run_ = run_tool(dir_->path(), Args{"fit", "--standard", NIST, "--standard-cell", "4.15678",
                                       "--standard-space-group", "Pm-3m", "--specimen", SPECIMEN} +
                                      LAB6);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(run_.status, 0) << run_.errors;
    results_ = nlohmann::json::parse(bytes_of(*dir_ / "LAB6NC.fit.json"));
  }
  static RunFolder* dir_;
  static RunResult run_;
  nlohmann::json results_;
};
RunFolder* FitExample::dir_ = nullptr;
RunResult FitExample::run_;

TEST_F(FitExample, GivesTheModelsSizesAndStrain) {
  const auto& all = results_["double_voigt"]["all"];
  const double d_v = all["D_V"]["value"], d_a = all["D_A"]["value"];
  const double rms = all["rms_strain"]["value"];
  RecordProperty("D_V", std::to_string(d_v));
  RecordProperty("D_A", std::to_string(d_a));
  RecordProperty("rms_strain", std::to_string(rms));
  EXPECT_NEAR(d_v / TRUE_D_V, 1, 0.05) << d_v;
  EXPECT_NEAR(d_a / TRUE_D_A, 1, 0.05) << d_a;
  EXPECT_NEAR(rms / TRUE_RMS_STRAIN, 1, 0.15) << rms;
  EXPECT_DOUBLE_EQ(all["rms_strain"]["length"].get<double>(), d_a / 2);
  for (const char* f : {"D_V", "D_A", "rms_strain"}) EXPECT_GT(all[f]["su"].get<double>(), 0) << f;
  // Every one of the 24 LaB6 lines of the scan is fitted, and the instrument resolves each.
  ASSERT_EQ(results_["reflections"].size(), 24u);
  for (const auto& r : results_["reflections"]) EXPECT_TRUE(r["used"].get<bool>()) << r["label"];
}

TEST_F(FitExample, FollowsItsSchemaWithTheHeadlinesAtTheirPlaces) {
  for (const std::string& e :
       validate_json(nlohmann::json::parse(fit_results_schema_text()), results_))
    ADD_FAILURE() << e;
  // The compiled-in schema is the committed file.
  EXPECT_EQ(nlohmann::json::parse(fit_results_schema_text()),
            nlohmann::json::parse(bytes_of(SOURCE / "src" / "fit" / "fit_results.schema.json")));
  EXPECT_TRUE(results_["lognormal"]["mean_diameter"]["value"].is_number());
  EXPECT_TRUE(results_["reflections"][0]["specimen"]["integral_breadth"]["su"].is_number());
  EXPECT_EQ(results_["reflections"][0]["label"], "100");
  const auto& curves = results_["curves"];
  ASSERT_EQ(curves["measured"].size(), curves["two_theta"].size());
  EXPECT_EQ(curves["calculated"].size(), curves["two_theta"].size());
  EXPECT_DOUBLE_EQ(curves["difference"][7].get<double>(),
                   curves["measured"][7].get<double>() - curves["calculated"][7].get<double>());
  // The order pairs found among the lines, each with its Warren-Averbach analysis.
  std::vector<std::string> pairs;
  for (const auto& p : results_["double_voigt"]["pairs"])
    pairs.push_back(p["orders"][0].get<std::string>() + "/" + p["orders"][1].get<std::string>());
  for (const char* p : {"100/200", "110/220", "111/222", "200/400"})
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), p), pairs.end()) << p;
}

TEST_F(FitExample, WritesTheTableTheReportAndTheSummary) {
  const auto rows = dir_->lines("LAB6NC.fit.csv");
  ASSERT_EQ(rows.size(), 25u);  // the header and the 24 lines
  EXPECT_EQ(rows[1].rfind("100,", 0), 0u);
  const std::string report = bytes_of(*dir_ / "LAB6NC.fit.txt");
  for (const char* part : {"Balzar & Ledbetter 1993", "Krill & Birringer 1998", "WILLIAMSON-HALL",
                           "WARREN-AVERBACH", "WARNINGS"})
    EXPECT_NE(report.find(part), std::string::npos) << part;
  const auto& said = run_.console;
  EXPECT_GE(find_line(said, "wrote LAB6NC.fit.json, LAB6NC.fit.csv and LAB6NC.fit.txt"), 0);
  // It closes as every tool run does: the report, then the page to open next.
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(said[said.size() - 2], "report: LAB6NC.fit.txt");
  EXPECT_EQ(said.back(), "open next: granul view LAB6NC --fit");
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& l) {
    return l.rfind("double-Voigt, all reflections: D_V ", 0) == 0;
  }));
  // Nothing is left under a temporary name.
  for (const auto& e : fs::directory_iterator(dir_->path()))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

// Each headline figure carries its range over the variations beside its value and su, and the
// summary gives it after the fit's own su.
TEST_F(FitExample, GivesEachHeadlineItsRangeOverTheVariations) {
  std::vector<std::string> names;
  for (const auto& v : results_["variations"]) {
    names.push_back(v["name"]);
    EXPECT_TRUE(v["converged"].get<bool>()) << v["name"] << ": " << v["reason"];
  }
  ASSERT_EQ(names.size(), 5u);
  // The main fit is of order 3; the scatter of the standard's lines sets the widths' change.
  EXPECT_EQ(names[0], "background order 2");
  EXPECT_EQ(names[1], "background order 4");
  EXPECT_EQ(names[2].rfind("range narrowed to ", 0), 0u) << names[2];
  EXPECT_EQ(names[3].rfind("instrument widths narrower by ", 0), 0u) << names[3];
  EXPECT_EQ(names[4].rfind("instrument widths wider by ", 0), 0u) << names[4];
  const auto& all = results_["double_voigt"]["all"];
  const std::pair<const nlohmann::json*, double> figures[] = {
      {&all["D_V"], TRUE_D_V},
      {&all["D_A"], TRUE_D_A},
      {&all["rms_strain"], TRUE_RMS_STRAIN},
      {&results_["williamson_hall"]["gauss"]["size"], 0},
      {&results_["lognormal"]["mean_diameter"], 0}};
  for (const auto& [f, truth] : figures) {
    SCOPED_TRACE(f->dump());
    const auto& s = (*f)["systematic"];
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["variations"].get<std::size_t>() + s["without"].size(), 5u);
    EXPECT_LE(s["min"].get<double>(), s["max"].get<double>());
    for (const char* end : {"min_variation", "max_variation"})
      EXPECT_NE(std::find(names.begin(), names.end(), s[end]), names.end()) << end;
    // Reasonable choices all stay near the model's truth: within twice the bands of the fit.
    if (truth > 0) {
      const double band = f == &all["rms_strain"] ? 0.3 : 0.1;
      EXPECT_NEAR(s["min"].get<double>() / truth, 1, band);
      EXPECT_NEAR(s["max"].get<double>() / truth, 1, band);
    }
  }
  // Per order pair too, under the same key as the figure of the main fit.
  const auto& pair = results_["double_voigt"]["pairs"][0];
  EXPECT_TRUE(pair["D_A"]["systematic"].is_object()) << pair["orders"];
  EXPECT_TRUE(pair["warren_averbach"]["effective_size"]["systematic"].is_object());
  const std::regex summary(
      "double-Voigt, all reflections: D_V [0-9.]+ \\+- [0-9.]+ angstrom \\(fit\\), [0-9.]+ to "
      "[0-9.]+ angstrom over 5 variations");
  EXPECT_TRUE(std::any_of(run_.console.begin(), run_.console.end(), [&](const std::string& l) {
    return std::regex_match(l, summary);
  })) << run_.console.at(1);
  EXPECT_NE(bytes_of(*dir_ / "LAB6NC.fit.txt").find("\nVARIATIONS"), std::string::npos);
}

// The report's reflections: a heading and one row per reflection, all of one width, the row's
// fields the figures of the JSON.
TEST_F(FitExample, TabulatesTheReflectionsInTheReport) {
  const auto lines = dir_->lines("LAB6NC.fit.txt");
  const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("     hkl       deg       su", 0) == 0;
  });
  ASSERT_NE(heading, lines.end());
  for (std::size_t k = 0; k < 24; ++k) {
    const std::string& row = *(heading + 1 + k);
    const auto& r = results_["reflections"][k];
    SCOPED_TRACE(row);
    EXPECT_EQ(row.size(), (heading + 1)->size());
    std::istringstream fields(row);
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
    ASSERT_EQ(f.size(), 22u);  // hkl, 2-theta, area, 8 breadths, each with su, and used
    EXPECT_EQ(f[0], r["label"]);
    EXPECT_NEAR(std::stod(f[1]), r["position"]["value"].get<double>(), 5e-6);
    EXPECT_NEAR(std::stod(f[3]) / r["area"]["value"].get<double>(), 1, 5e-4);  // 4 digits
    EXPECT_NEAR(std::stod(f[9]), r["specimen"]["integral_breadth"]["value"].get<double>(), 5e-6);
    EXPECT_NEAR(std::stod(f[18]), r["specimen_reciprocal"]["integral_breadth"]["su"].get<double>(),
                5e-7);
    EXPECT_EQ(f[21], "yes");
  }
}

// The refusals, on a model file of the standard and a narrow range so that each run is short.
TEST(FitCommand, RefusesWithTheStatusAndMessageOfEachCase) {
  RunFolder dir;
  const RunResult model = run_tool(
      dir.path(), {"instrument", "--standard", NIST, "--cell", "4.15678", "-o", "lab6.json"});
  ASSERT_EQ(model.status, 0) << model.errors;
  const Args fit = Args{"fit", "--instrument", "lab6.json", "--specimen", SPECIMEN} + LAB6;
  dir.write("noise.xye", {"garbage"});
  dir.write("old.fit.csv", {"kept"});
  struct Case {
    Args args;
    int status;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {fit + Args{"--as", "old"}, 1, "old.fit.csv exists: give --force to overwrite it"},
           {Args{"fit", "--instrument", "lab6.json", "--specimen", "noise.xye"} + LAB6, 2,
            "noise.xye"},
           {fit + Args{"--range", "20", "32", "--as", "two"}, 1,
            "too few reflections for the size-strain analysis of all of them (2 usable "
            "reflections; it needs 3): widen --range"},
           {fit + Args{"--range", "20", "40", "--as", "nofolder/x"}, 4,
            "cannot write nofolder/x.fit.json"},
           {Args{"fit", "--standard", NIST, "--specimen", SPECIMEN} + LAB6, 1, "--standard-cell"},
           // A wrong cell puts the lines where the pattern has none: the fit runs away and is
           // refused in bounded time, with what to change.
           {Args{"fit", "--instrument", "lab6.json", "--specimen", SPECIMEN, "--cell", "4.3",
                 "--range", "20", "50", "--as", "wrong"},
            1, "did not converge"},
       }) {
    SCOPED_TRACE(c.args.back());
    const RunResult r = run_tool(dir.path(), c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
  }
  EXPECT_EQ(dir.lines("old.fit.csv"), std::vector<std::string>{"kept"});
  for (const char* left :
       {"old.fit.json", "two.fit.json", "LAB6NC.fit.json", "x.fit.json", "wrong.fit.json"})
    EXPECT_FALSE(dir.exists(left)) << left;
  // With --force the same run goes through, and onto the file refused before; without its
  // variations, no figure has a range.
  const RunResult forced = run_tool(
      dir.path(), fit + Args{"--range", "20", "40", "--as", "old", "--force", "--no-variations"});
  EXPECT_EQ(forced.status, 0) << forced.errors;
  EXPECT_NE(dir.lines("old.fit.csv").at(0), "kept");
  const auto results = nlohmann::json::parse(bytes_of(dir / "old.fit.json"));
  EXPECT_TRUE(results["variations"].empty());
  EXPECT_FALSE(results["double_voigt"]["all"]["D_V"].contains("systematic"));
  EXPECT_GE(find_line(dir.lines("old.fit.txt"), "none made (--no-variations)"), 0);
}

// A signal ends a fit at the solver's next iteration: nothing is written, the status is the
// interrupted one. The instrument's fits (here with its leave-one-out refits) stop the same way.
TEST(FitCommand, ASignalEndsTheFitAtOnceAndWritesNothing) {
  using namespace std::chrono_literals;
  RunFolder dir;
  dir.write("empty.in", {});
  struct Case {
    Args args;
    std::string said, file;
  };
  for (const Case& c : std::vector<Case>{
           {Args{"fit", "--standard", NIST, "--standard-cell", "4.15678", "--specimen", SPECIMEN,
                 "--as", "cut"} +
                LAB6,
            "granul fit: interrupted by SIGINT; no output was written\n", "cut.fit.json"},
           {Args{"instrument", "--standard", NIST, "--cell", "4.15678", "--leave-one-out", "-o",
                 "cut.json"},
            "granul instrument: interrupted by SIGINT; no output was written\n", "cut.json"},
       }) {
    SCOPED_TRACE(c.args.front());
    Child child(GRANUL_EXE, c.args, dir.path(), "empty.in", "err.txt");
    ASSERT_TRUE(child.started());
    std::this_thread::sleep_for(500ms);  // well inside the run, which takes seconds
    const auto sent = std::chrono::steady_clock::now();
    child.signal(SIGINT);
    EXPECT_EQ(child.wait(), 128 + SIGINT);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 3s);  // a fraction of it, unloaded
    EXPECT_EQ(bytes_of(dir / "err.txt"), c.said);
    EXPECT_FALSE(dir.exists(c.file));
  }
  EXPECT_FALSE(dir.exists("cut.fit.csv"));
  EXPECT_FALSE(dir.exists("cut.fit.txt"));
}

}  // namespace
}  // namespace granul::test
