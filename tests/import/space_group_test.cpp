// Space groups by their symbols and numbers, the cells they accept and the reflections they
// leave out, against the reflection conditions of the International Tables.
#include "import/space_group.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace granul {
namespace {

const Cell CUBIC = make_cell({4.0});
const Cell HEXAGONAL = make_cell({3.21, 3.21, 5.21, 90, 90, 120});

TEST(SpaceGroup, UsualSpellingsAndNumbersNameTheGroupAndItsSetting) {
  struct Case {
    const char* symbol;
    Cell cell;
    const char* description;
  };
  const Case cases[] = {
      {"F m -3 m", CUBIC, "F m -3 m (No. 225)"},
      {"Fm-3m", CUBIC, "F m -3 m (No. 225)"},
      {"Fm3m", CUBIC, "F m -3 m (No. 225)"},  // the older symbol without the bar
      {" fm-3m ", CUBIC, "F m -3 m (No. 225)"},
      {"225", CUBIC, "F m -3 m (No. 225)"},
      {"Ia3d", CUBIC, "I a -3 d (No. 230)"},
      {"P6_3/mmc", HEXAGONAL, "P 63/m m c (No. 194)"},
      {"P 63/m m c", HEXAGONAL, "P 63/m m c (No. 194)"},
      // Two origins: the first of the tables unless one is asked for.
      {"Fd-3m", CUBIC, "F d -3 m (No. 227, origin choice 1)"},
      {"227", CUBIC, "F d -3 m (No. 227, origin choice 1)"},
      {"Fd-3m:2", CUBIC, "F d -3 m (No. 227, origin choice 2)"},
      {"227:2", CUBIC, "F d -3 m (No. 227, origin choice 2)"},
      // Hexagonal or rhombohedral axes as the cell's angles say.
      {"R-3m", HEXAGONAL, "R -3 m (No. 166, hexagonal axes)"},
      {"166", make_cell({5, 5, 5, 60, 60, 60}), "R -3 m (No. 166, rhombohedral axes)"},
      {"P2_1/c", make_cell({5, 6, 7, 90, 100, 90}),
       "P 1 21/c 1 (No. 14, unique axis b, cell choice 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(SpaceGroup(c.symbol, c.cell).description(), c.description);
  }
}

TEST(SpaceGroup, UnknownSymbolsAndCellsOfAnotherSystemAreRefusedWithTheReason) {
  struct Case {
    const char* symbol;
    Cell cell;
    const char* reason;
  };
  const Case cases[] = {
      {"Xyz", CUBIC, "unknown space group 'Xyz'"},
      {"", CUBIC, "unknown space group ''"},
      {"231", CUBIC, "no space group has the number '231' (they run from 1 to 230)"},
      {"0", CUBIC, "no space group has the number '0'"},
      {"Fm-3m", make_cell({4, 4, 4.1, 90, 90, 90}),
       "the cell does not fit the space group F m -3 m (No. 225): a cubic cell needs a = b = c "
       "and alpha = beta = gamma = 90 degrees; the cell given has a 4, b 4, c 4.1"},
      {"P6_3/mmc", CUBIC, "a hexagonal cell needs a = b, alpha = beta = 90 and gamma = 120"},
      {"I4/mmm", make_cell({4, 4.1, 5, 90, 90, 90}), "a tetragonal cell needs a = b and"},
      {"Pnma", HEXAGONAL, "an orthorhombic cell needs alpha = beta = gamma = 90 degrees"},
      {"P2_1/c", make_cell({5, 6, 7, 100, 90, 90}), "needs alpha = gamma = 90 degrees"},
      {"R-3m:R", HEXAGONAL, "needs a = b = c and alpha = beta = gamma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    try {
      SpaceGroup(c.symbol, c.cell);
      ADD_FAILURE() << "no refusal";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(SpaceGroup, SystematicAbsencesOfCentringScrewAxesAndGlides) {
  struct Case {
    const char* symbol;
    Cell cell;
    Hkl hkl;
    bool absent;
  };
  const Case cases[] = {
      // Face-centred: h, k, l all odd or all even.
      {"Fm-3m", CUBIC, {1, 0, 0}, true},
      {"Fm-3m", CUBIC, {1, 1, 0}, true},
      {"Fm-3m", CUBIC, {2, 1, 0}, true},
      {"Fm-3m", CUBIC, {1, 1, 1}, false},
      {"Fm-3m", CUBIC, {2, 0, 0}, false},
      {"Fm-3m", CUBIC, {3, 3, 1}, false},
      {"Fm-3m", CUBIC, {4, 2, 0}, false},
      // Body-centred: h + k + l even.
      {"Im-3m", CUBIC, {1, 0, 0}, true},
      {"Im-3m", CUBIC, {1, 1, 1}, true},
      {"Im-3m", CUBIC, {1, 1, 0}, false},
      {"Im-3m", CUBIC, {2, 1, 1}, false},
      // Fd-3m: as F, with 0kl only for k + l = 4n and h00 only for h = 4n, for either origin.
      // 222 is allowed by the group: diamond and silicon lack it only for their atoms on 8a,
      // and a spinel of the same group shows it.
      {"Fd-3m", CUBIC, {1, 1, 1}, false},
      {"Fd-3m", CUBIC, {2, 0, 0}, true},
      {"Fd-3m:2", CUBIC, {2, 0, 0}, true},
      {"Fd-3m", CUBIC, {2, 2, 0}, false},
      {"Fd-3m", CUBIC, {4, 2, 0}, true},
      {"Fd-3m:2", CUBIC, {4, 2, 0}, true},
      {"Fd-3m", CUBIC, {4, 4, 0}, false},
      {"Fd-3m", CUBIC, {2, 2, 2}, false},
      // Hexagonal close packing: 00l with l odd, and hh-2hl with l odd (111 of Mg or Zn).
      {"P6_3/mmc", HEXAGONAL, {0, 0, 1}, true},
      {"P6_3/mmc", HEXAGONAL, {0, 0, 3}, true},
      {"P6_3/mmc", HEXAGONAL, {0, 0, 2}, false},
      {"P6_3/mmc", HEXAGONAL, {1, 1, 1}, true},
      {"P6_3/mmc", HEXAGONAL, {1, 1, 2}, false},
      {"P6_3/mmc", HEXAGONAL, {1, 0, 1}, false},
      // Primitive and symmorphic: nothing is absent.
      {"Pm-3m", CUBIC, {1, 0, 0}, false},
      // Pyrite's glides: h00 only with h even, but 221 of the same d is allowed.
      {"Pa-3", CUBIC, {1, 0, 0}, true},
      {"Pa-3", CUBIC, {3, 0, 0}, true},
      {"Pa-3", CUBIC, {2, 2, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " " + hkl_text(c.hkl));
    EXPECT_EQ(SpaceGroup(c.symbol, c.cell).is_absent(c.hkl), c.absent);
  }
}

}  // namespace
}  // namespace granul
