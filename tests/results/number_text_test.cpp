// Number texts worked out directly must be those of the JSON tree and its serializer.
#include "results/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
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
//   build/number_text_test --gtest_also_run_disabled_tests --gtest_filter='*EveryFloat*'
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

}  // namespace
}  // namespace granul
