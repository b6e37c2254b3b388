// The results files written directly must be the bytes the JSON tree and its serializer give.
#include "results/results_text.h"

#include <gtest/gtest.h>

#include <limits>

#include "control/run_state.h"
#include "results/results_json.h"

namespace granul {
namespace {

// The serializer itself is the reference: each text goes through json_string and through the
// tree's dump, and both must agree down to the enclosing quotes. Control characters come out
// escaped, while the two-byte UTF-8 letter passes unchanged.
TEST(JsonString, PlainTextsAndEscapesAsTheSerializerWritesThem) {
  for (const std::string text : {"", "LAB6.IDL", "a \"quoted\" name", "back\\slash", "tab\there",
                                 "line\nend", "\x01\x1f\x7f", "caf\xc3\xa9", "comma, too"}) {
    EXPECT_EQ(json_string(text), nlohmann::ordered_json(text).dump()) << text;
  }
  // The byte FF cannot occur in UTF-8. The tree's dump throws type_error on such text, so
  // json_string has to refuse it with the same exception type.
  EXPECT_THROW(json_string("bad \xff byte"), nlohmann::json::type_error);
}

// A run's results with the awkward cases: values that are not finite, empty tables, labels that
// are not three indices, texts that need quoting, a strain table longer than A(L), warnings of
// the run and of items (one with a comma and a quote), flags.
void fill_awkward_results(RunState& rs) {
  rs.FILNAM.FNREF = "REF,1.IDL                 ";
  rs.FILNAM.FNBRD = "B\"RO.IDL                  ";
  rs.CINPT.TTLREF = "SYN\\RF";
  rs.CINPT.TTLBRD = "  SYN ";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ReflectionResult r;
  r.IREF = 1;
  r.label = "   1   1   0";
  r.two_theta = 38.5f;
  r.AREA = 12.5f;
  r.BINTU = 0.0031f;
  r.FWHMU = 0.0027f;
  r.SPSMU = 0.0035f;
  r.SMOMU = 0.011f;
  r.SCEN = 0.4f;
  r.STHL = 0.2f;
  r.CTHL = 0.61f;
  r.NCOEF = 4;
  r.DAMP = nan;
  r.EXPON = 2.0f;
  r.FCOEF = {1.0f, 0.75f, -0.0f, 1e-7f};
  rs.results.reflections.push_back(r);
  r.IREF = 2;
  r.label = "peak, \"odd\" ";
  r.FCOEF.clear();
  r.CTHL = std::numeric_limits<float>::infinity();
  rs.results.reflections.push_back(r);
  rs.results.cases.push_back({1, "CAUCHY-CAUCHY            ", 412.5f, 0.0012f, 1e-3f, 2.5e-3f, {}});
  rs.results.cases.push_back(
      {9, "   ", nan, 0.0f, -4.0f, 1e20f, {"negative_slope", "intercept_not_positive"}});
  SubsetResult s;
  s.ISET = 3;
  s.members = {"   1   1   0", "   2   2   0", "xyz"};
  s.DSIZE = 301.25f;
  s.IS = 2;
  s.IE = 6;
  s.IT = 9;
  s.SLOPE = -0.0031f;
  s.B = 1.0f;
  s.average_strain = 0.0011f;
  s.strain50 = 0.0015f;
  s.strain100 = nan;
  s.AL = {1.0f, 0.93f, 0.87f};
  s.EPSL = {0.0f, 0.0021f, 0.0017f, 0.0013f, 0.0011f};
  s.flags = {"flat_initial_slope"};
  rs.results.subsets.push_back(s);
  rs.results.warnings = {
      {{WarningScope::REFLECTION, 1}, "half_width_whole_steps", "WARNING - HALF, \"WIDTH\"", 0},
      {{WarningScope::RUN, 0}, "of_the_run", "THE RUN", 0},
      {{WarningScope::REFLECTION, 1}, "hook", "A \\ HOOK", 0},
      {{WarningScope::CASE, 9}, "not_finite", "CASE  9", 0},
      {{WarningScope::SUBSET, 3}, "strain_not_finite", "STRAIN", 4},
      {{WarningScope::SUBSET, 7}, "elsewhere", "OF NO SUBSET WRITTEN", 0}};
  rs.results.subsets.push_back(SubsetResult{});
  rs.results.identity = {
      "03:04:05 02/JAN/27", {"/data/\"odd\" name.IDL", "/data/B.IDL"}, "fnv1a64:0123456789abcdef"};
}

TEST(RunResultsText, SameBytesAsTheTreeAndItsTable) {
  RunState rs;
  fill_awkward_results(rs);
  // One tree serves both checks: dumped with an indent of two plus a closing newline for the JSON,
  // and turned into the table by results_csv.
  const nlohmann::ordered_json doc = results_json(rs);
  const ResultsText text = run_results_text(rs);
  EXPECT_EQ(text.json.view(), doc.dump(2) + "\n");
  EXPECT_EQ(text.csv.view(), results_csv(doc));
}

// Each warning stands in the JSON of its own item (or of the run), and its code, with the
// item's flags, in the warnings column of the item's rows.
TEST(RunResultsText, WarningsAndFlagsStandWithTheirItem) {
  RunState rs;
  fill_awkward_results(rs);
  const nlohmann::ordered_json doc = results_json(rs);
  const auto codes = [](const nlohmann::ordered_json& item) {
    std::vector<std::string> out;
    for (const auto& w : item["warnings"]) out.push_back(w["code"]);
    return out;
  };
  using Codes = std::vector<std::string>;
  EXPECT_EQ(codes(doc), Codes{"of_the_run"});
  EXPECT_EQ(codes(doc["reflections"][0]), (Codes{"half_width_whole_steps", "hook"}));
  EXPECT_EQ(doc["reflections"][0]["warnings"][0]["text"], "WARNING - HALF, \"WIDTH\"");
  EXPECT_EQ(codes(doc["reflections"][1]), Codes{});
  EXPECT_EQ(codes(doc["cases"][1]), Codes{"not_finite"});
  EXPECT_EQ(doc["cases"][1]["flags"], (Codes{"negative_slope", "intercept_not_positive"}));
  EXPECT_EQ(codes(doc["subsets"][0]), Codes{"strain_not_finite"});

  const std::string csv = results_csv(doc);
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "group,id,quantity,index,value,unit,text,warnings");
  for (const char* row : {"run,,name,,,,\"REF,1B\"\"RO\",of_the_run\n",
                          "reflection,1 1 0,coefficient,1,0.75,,,half_width_whole_steps;hook\n",
                          "reflection,\"peak, \"\"odd\"\"\",ncoef,,4,,,\n",
                          "case,9,size,,,A,,not_finite;negative_slope;intercept_not_positive\n",
                          "subset,1,member,3,,,xyz,strain_not_finite;flat_initial_slope\n"}) {
    EXPECT_NE(csv.find(row), std::string::npos) << row;
  }
}

TEST(RunResultsText, SameBytesForARunWithNoFigures) {
  RunState rs;
  const nlohmann::ordered_json doc = results_json(rs);
  const ResultsText text = run_results_text(rs);
  EXPECT_EQ(text.json.view(), doc.dump(2) + "\n");
  EXPECT_EQ(text.csv.view(), results_csv(doc));
}

}  // namespace
}  // namespace granul
