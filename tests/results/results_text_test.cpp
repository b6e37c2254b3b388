// The results files written directly must be the bytes the JSON tree and its serializer give.
#include "results/results_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "results/results_json.h"

namespace granul {
namespace {

std::string text_of(float v) {
  char out[NUMBER_TEXT_ROOM];
  return std::string(out, number_text(v, out));
}

std::string serializer_text_of(float v) {
  char out[NUMBER_TEXT_ROOM];
  return std::string(out, serializer_number_text(v, out));
}

// The text the JSON tree holds for the value, as the serializer writes it.
std::string tree_text_of(float v) {
  const nlohmann::ordered_json n = json_number(v);
  return n.is_null() ? "" : n.dump();
}

TEST(NumberText, KnownTextsOfBothWays) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float v;
    const char* text;
  } cases[] = {
      {0.5f, "0.5"},
      {0.98733777f, "0.98733777"},
      {2278.12f, "2278.12"},
      {0.00034723702f, "0.00034723702"},
      {-0.1230919f, "-0.1230919"},
      {100.0f, "100.0"},
      {2.0f, "2.0"},                       // a power of two: the long way
      {0.6680894f, "0.6680894000000001"},  // near the edge of its double's interval: the long way
      {1e16f, "1e+16"},
      {1e-5f, "1e-05"},
      {1e30f, "1e+30"},   // beyond the exact powers of ten: the long way
      {1e-45f, "1e-45"},  // the least subnormal
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {inf, ""},
      {-inf, ""},
      {std::numeric_limits<float>::quiet_NaN(), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(c.v), c.text) << c.v;
    EXPECT_EQ(tree_text_of(c.v), c.text) << c.v;
  }
}

// Every float whose bit pattern is in the sample, both signs, against the serializer's way.
void expect_same_texts(std::uint32_t first, std::uint32_t step, std::uint64_t count) {
  std::uint64_t differences = 0;
  for (std::uint64_t n = 0; n < count; ++n) {
    const auto bits = static_cast<std::uint32_t>(first + n * step);
    const float v = std::bit_cast<float>(bits);
    if (text_of(v) != serializer_text_of(v)) {
      if (++differences < 10) ADD_FAILURE() << "bits " << std::hex << bits << ": " << text_of(v);
    }
  }
  EXPECT_EQ(differences, 0u);
}

TEST(NumberText, SampledFloatsAsTheSerializerWritesThem) {
  expect_same_texts(0, 16411, (std::uint64_t{1} << 32) / 16411);  // all exponents, both signs
  expect_same_texts(0x3F000000u, 1, 1 << 16);                     // consecutive, near 0.5
  expect_same_texts(0x00000000u, 1, 1 << 12);                     // the least subnormals
}

// Run by hand after a change to the conversion (about a minute on a dozen cores):
//   build/results_text_test --gtest_also_run_disabled_tests --gtest_filter='*EveryFloat*'
TEST(NumberText, DISABLED_EveryFloatAsTheSerializerWritesIt) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<std::uint64_t> differences{0};
  std::vector<std::thread> workers;
  const std::uint64_t share = ((std::uint64_t{1} << 32) + threads - 1) / threads;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      const std::uint64_t end = std::min((t + 1) * share, std::uint64_t{1} << 32);
      for (std::uint64_t bits = t * share; bits < end; ++bits) {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (text_of(v) != serializer_text_of(v)) ++differences;
      }
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(differences.load(), 0u);
}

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
