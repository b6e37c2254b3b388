// The systematic range of each headline figure over the variations: its ends and which
// variation gave each, and every variation that gave no figure named, never dropped.
#include "fit/fit_variations.h"

#include <gtest/gtest.h>

namespace granul {
namespace {

VariationOutcome gave(const std::string& name, std::vector<HeadlineFigure> figures) {
  VariationOutcome v;
  v.name = name;
  v.converged = true;
  v.figures = std::move(figures);
  return v;
}

TEST(SystematicRanges, EndsWhoGaveThemAndWhoGaveNone) {
  VariationOutcome failed;
  failed.name = "background order 4";
  failed.reason = "no convergence in 200 iterations";
  const std::vector<VariationOutcome> variations{
      gave("background order 2", {{"D_V", 240}, {"D_A", 120}}), failed,
      gave("range narrowed", {{"D_V", 251}}),  // its rule gave no D_A
      gave("wider instrument", {{"D_V", 238}, {"D_A", 131}})};
  const auto ranges = systematic_ranges({{"D_V", 244.6}, {"D_A", 125}}, variations);
  ASSERT_EQ(ranges.size(), 2u);
  struct Case {
    const char* key;
    double min, max;
    const char *min_from, *max_from;
    std::size_t over;
    std::vector<std::string> without;
  };
  for (const Case& c : {
           Case{"D_V", 238, 251, "wider instrument", "range narrowed", 3, {"background order 4"}},
           Case{"D_A", 120, 131, "background order 2", "wider instrument", 2,
                {"background order 4", "range narrowed"}},
       }) {
    SCOPED_TRACE(c.key);
    const SystematicRange& r = ranges.at(c.key);
    EXPECT_EQ(r.min, c.min);
    EXPECT_EQ(r.max, c.max);
    EXPECT_EQ(r.min_from, c.min_from);
    EXPECT_EQ(r.max_from, c.max_from);
    EXPECT_EQ(r.over, c.over);
    EXPECT_EQ(r.without, c.without);
  }
  // No variations made: no ranges at all, rather than empty ones.
  EXPECT_TRUE(systematic_ranges({{"D_V", 244.6}}, {}).empty());
}

}  // namespace
}  // namespace granul
