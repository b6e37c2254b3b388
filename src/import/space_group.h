// A space group by its Hermann-Mauguin symbol or number, for the reflections it leaves out:
// the systematic absences of its lattice centring, screw axes and glide planes.
#pragma once

#include <memory>
#include <string>

#include "import/reflections.h"

namespace granul {

class SpaceGroup {
 public:
  // The group of `symbol` ("F m -3 m", "Fm-3m", "Fm3m", "P6_3/mmc", "Fd-3m:2" or the number,
  // 225) in the setting that fits `cell`: where a group has several, the first of the tables
  // (origin choice 1), and hexagonal or rhombohedral axes as the cell's angles say. Throws
  // std::invalid_argument quoting an unknown symbol, or saying why the cell does not fit the
  // group's crystal system.
  SpaceGroup(const std::string& symbol, const Cell& cell);

  // Whether the reflection is systematically absent: every structure of the group gives it
  // zero intensity.
  bool is_absent(const Hkl& hkl) const;

  // "F d -3 m (No. 227, origin choice 1)": the symbol, the number and the setting, if any.
  std::string description() const;

  // "systematically absent in F m -3 m (No. 225)": why a listed reflection is left out.
  std::string absence_reason() const;

 private:
  struct Operations;
  std::shared_ptr<const Operations> operations_;  // shared, never changed: runs may share it
};

// The line that says which reflections of the cell are left out: the absences of `group`, or,
// without one, that absences are not known and every reflection counts.
std::string absences_note(const SpaceGroup* group);

}  // namespace granul
