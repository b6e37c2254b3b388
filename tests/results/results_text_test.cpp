// The results files written directly must be the bytes the JSON tree and its serializer give.
#include "results/results_text.h"

#include <gtest/gtest.h>

#include <limits>

#include "results/results_json.h"

namespace granul {
namespace {

TEST(JsonString, PlainTextsAndEscapesAsTheSerializerWritesThem) {
  for (const std::string text : {"", "LAB6.IDL", "a \"quoted\" name", "back\\slash", "tab\there",
                                 "line\nend", "\x01\x1f\x7f", "caf\xc3\xa9", "comma, too"}) {
    EXPECT_EQ(json_string(text), nlohmann::ordered_json(text).dump()) << text;
  }
  EXPECT_THROW(json_string("bad \xff byte"), nlohmann::json::type_error);
}

// A run's results with the awkward cases: values that are not finite, empty tables, labels that
// are not three indices, texts that need quoting, a strain table longer than A(L).
void fill_awkward_results(RunState& rs) {
  rs.FILNAM.FNREF = "REF,1.IDL                 ";
  rs.FILNAM.FNBRD = "B\"RO.IDL                  ";
  rs.CINPT.TTLREF = "SYN\\RF";
  rs.CINPT.TTLBRD = "  SYN ";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ReflectionResult r;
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
  r.label = "peak, \"odd\" ";
  r.FCOEF.clear();
  r.CTHL = std::numeric_limits<float>::infinity();
  rs.results.reflections.push_back(r);
  rs.results.cases.push_back({1, "CAUCHY-CAUCHY            ", 412.5f, 0.0012f, 1e-3f, 2.5e-3f});
  rs.results.cases.push_back({9, "   ", nan, 0.0f, -4.0f, 1e20f});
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
  rs.results.subsets.push_back(s);
  rs.results.subsets.push_back(SubsetResult{});
  rs.results.identity = {
      "03:04:05 02/JAN/27", {"/data/\"odd\" name.IDL", "/data/B.IDL"}, "fnv1a64:0123456789abcdef"};
}

TEST(RunResultsText, SameBytesAsTheTreeAndItsTable) {
  RunState rs;
  fill_awkward_results(rs);
  const nlohmann::ordered_json doc = results_json(rs);
  const ResultsText text = run_results_text(rs);
  EXPECT_EQ(text.json.view(), doc.dump(2) + "\n");
  EXPECT_EQ(text.csv.view(), results_csv(doc));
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
