// Reflection positions from a cell and the index and peak lists of the import.
#include "import/reflections.h"

#include <gtest/gtest.h>

#include <cmath>

#include "import/space_group.h"

namespace granul {
namespace {

constexpr double PI = 3.14159265358979323846;

TEST(Reflections, SpacingsOfCubicHexagonalAndTriclinicCells) {
  // Cubic: d = a / sqrt(h^2 + k^2 + l^2).
  const Cell cubic = make_cell({4.15678});
  EXPECT_NEAR(d_spacing(cubic, {1, 1, 1}), 4.15678 / std::sqrt(3.0), 1e-12);
  EXPECT_NEAR(d_spacing(cubic, {2, 1, 0}), 4.15678 / std::sqrt(5.0), 1e-12);
  // Hexagonal (ZnO, a 3.2498, c 5.2066): 1/d^2 = 4/3 (h^2 + hk + k^2)/a^2 + l^2/c^2.
  const Cell hex = make_cell({3.2498, 3.2498, 5.2066, 90, 90, 120});
  const double inv = 4.0 / 3.0 * (1 + 1 + 1) / (3.2498 * 3.2498) + 4.0 / (5.2066 * 5.2066);
  EXPECT_NEAR(d_spacing(hex, {1, 1, 2}), 1.0 / std::sqrt(inv), 1e-12);
  // Orthorhombic with a 90-degree cell as a check of the general form: 1/d^2 = sum (h/a)^2.
  const Cell ortho = make_cell({3, 4, 5, 90, 90, 90});
  EXPECT_NEAR(d_spacing(ortho, {1, 2, 3}), 1.0 / std::sqrt(1.0 / 9 + 4.0 / 16 + 9.0 / 25), 1e-12);
}

TEST(Reflections, BraggAngleOfLab6With111) {
  // 2 asin(lambda / 2d), d = 4.15678/sqrt(3) = 2.39992: 37.443 degrees (the NIST table).
  EXPECT_NEAR(bragg_two_theta(make_cell({4.15678}), {1, 1, 1}, 1.5405929), 37.443, 5e-4);
  // d below lambda/2 cannot diffract.
  EXPECT_LT(bragg_two_theta(make_cell({1.0}), {1, 1, 1}, 1.5405929), 0);
}

TEST(Reflections, CellsThatMakeNoCellAreRefused) {
  EXPECT_THROW(make_cell({1, 2}), std::invalid_argument);
  EXPECT_THROW(make_cell({-4}), std::invalid_argument);
  EXPECT_THROW(make_cell({3, 3, 3, 120, 120, 120}), std::invalid_argument);  // flat: no volume
}

TEST(Reflections, IndexListsOfBothSpellings) {
  const std::vector<Hkl> want = {{1, 1, 1}, {2, 0, 0}, {1, 1, 10}, {1, -1, 0}};
  EXPECT_EQ(parse_hkl_list("111,200, 1 1 10 ,1-10"), want);
  for (const char* bad : {"11", "1111", "a11", "1 1", "000", "1 1 1.5", "11-"}) {
    EXPECT_THROW(parse_hkl_list(bad), std::invalid_argument) << bad;
  }
  EXPECT_EQ(hkl_text({2, 1, 0}), "210");
  EXPECT_EQ(hkl_text({1, 1, 10}), "1 1 10");
  EXPECT_EQ(hkl_text({1, -1, 0}), "1 -1 0");
}

TEST(Reflections, EveryReflectionUpToAnAngleOnePerSpacing) {
  // LaB6 to 70 degrees: 100 110 111 200 210 211 220 300/221 310, in the NIST table's order;
  // 221 and 300 share d = a/3 and 300 stands for both.
  const auto r = reflections_up_to(make_cell({4.15678}), 1.5405929, 70.0);
  const std::vector<Hkl> want = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0},
                                 {2, 1, 0}, {2, 1, 1}, {2, 2, 0}, {3, 0, 0}};
  ASSERT_EQ(r.size(), want.size());
  for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].hkl, want[i]) << i;
  EXPECT_NEAR(r[7].two_theta, 67.550, 5e-4);  // 221 (300) in the table
  // Hexagonal ZnO to 33 degrees: 001 (d = c), then 100, which stands for 010, 1-10 and the
  // rest of its d (no negatives, largest); 002 lies at 34.4 degrees.
  const auto h = reflections_up_to(make_cell({3.2498, 3.2498, 5.2066, 90, 90, 120}), 1.5406, 33.0);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].hkl, (Hkl{0, 0, 1}));
  EXPECT_EQ(h[1].hkl, (Hkl{1, 0, 0}));
  EXPECT_NEAR(h[1].two_theta, 2 * std::asin(1.5406 / (2 * 3.2498 * std::sqrt(3.0) / 2)) * 180 / PI,
              1e-9);
}

std::vector<Hkl> indices(const std::vector<Reflection>& r) {
  std::vector<Hkl> out;
  for (const Reflection& x : r) out.push_back(x.hkl);
  return out;
}

TEST(Reflections, ASpaceGroupLeavesOutItsAbsencesBeforeOnePerSpacingIsChosen) {
  const Cell lab6 = make_cell({4.15678});
  const SpaceGroup fcc("Fm-3m", lab6), diamond("Fd-3m", lab6), pyrite("Pa-3", lab6);
  // To 70 degrees the cell reaches N = h^2 + k^2 + l^2 = 9 (300/221 at 67.55); face-centred keeps
  // 111, 200 and 220 (N 3, 4, 8), diamond 111 and 220 (200 has h00 with h not 4n).
  using H = std::vector<Hkl>;
  EXPECT_EQ(indices(reflections_up_to(lab6, 1.5405929, 70.0, &fcc)),
            (H{{1, 1, 1}, {2, 0, 0}, {2, 2, 0}}));
  EXPECT_EQ(indices(reflections_up_to(lab6, 1.5405929, 70.0, &diamond)), (H{{1, 1, 1}, {2, 2, 0}}));
  // Pa-3 takes 0kl only with k even (and its cyclic kin): 100 and 110 go in every permutation
  // and sign, 210 stays as 210 itself, and at d = a/3 300 is absent, so 221 alone stands for
  // that d where without the group 300 does.
  EXPECT_EQ(indices(reflections_up_to(lab6, 1.5405929, 70.0, &pyrite)),
            (H{{1, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 2, 0}, {2, 2, 1}}));
  // ZnO (P6_3mc) to 37 degrees: 001 (17.0) is absent, 100, 002 and 101 remain.
  const Cell zno = make_cell({3.2498, 3.2498, 5.2066, 90, 90, 120});
  const SpaceGroup wurtzite("P6_3mc", zno);
  EXPECT_EQ(indices(reflections_up_to(zno, 1.5406, 37.0, &wurtzite)),
            (H{{1, 0, 0}, {0, 0, 2}, {1, 0, 1}}));
}

TEST(Reflections, PeaksByPositionInOrderOfTwoTheta) {
  const auto p = parse_peaks("43.51:200, 37.44:111");
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].hkl, (Hkl{1, 1, 1}));
  EXPECT_EQ(p[0].two_theta, 37.44);
  for (const char* bad : {"37.44", "x:111", "200:111", "37.44:11"}) {
    EXPECT_THROW(parse_peaks(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace granul
