// Space groups from gemmi's tables: the symbol looked up in its usual spellings, the cell
// checked against the crystal system, and the absences of each reflection.
#include "import/space_group.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <gemmi/symmetry.hpp>
#include <stdexcept>

#include "formats/text.h"

namespace granul {

// Holds the gemmi types behind the header's forward declaration, so files that include the header
// need no gemmi. The constructor fills it once and it is const from then on, which lets copies of
// a SpaceGroup share one instance. The group pointer is not null there, since look_up throws
// instead of returning null.
struct SpaceGroup::Operations {
  const gemmi::SpaceGroup* group = nullptr;  // an entry of gemmi's static tables
  gemmi::GroupOps ops;
};

namespace {

constexpr double SAME_LENGTH = 1e-5;  // relative
constexpr double SAME_ANGLE = 1e-3;   // degrees

// The tolerance grows with the larger length: 5.43 and 5.43005 differ by 0.00005, under the
// 0.0000543 allowed, and count as equal.
bool same(double x, double y) { return std::fabs(x - y) <= SAME_LENGTH * std::max(x, y); }
bool right(double angle) { return std::fabs(angle - 90) <= SAME_ANGLE; }
bool equal_angles(double x, double y) { return std::fabs(x - y) <= SAME_ANGLE; }

// The older cubic symbols leave out the bar of -3 after a mirror or glide: Fm3m, Ia3d.
std::string with_cubic_bar(std::string s) {
  // The last character that was not a blank, in lower case, so that "F m 3 m" and "Fm3m" are
  // treated alike.
  char before = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    // Only the first such 3 gets a bar: "Ia3d" becomes "Ia-3d". A symbol that has its bar is left
    // alone, because the character before the 3 is then '-', and so is the 3 of a screw axis as in
    // P63/mmc, which follows a 6.
    if (c == '3' && (before == 'm' || before == 'n' || before == 'a' || before == 'd'))
      return s.insert(i, "-");
    if (c != ' ') before = c;
  }
  return s;
}

// "227" or "227:2": the group's symbol in gemmi's tables, with the setting asked for.
std::string symbol_of_number(const std::string& symbol) {
  const std::size_t colon = symbol.find(':');
  // Without a colon the position is npos, and substr then takes the whole text as the number.
  const auto n = to_number(trim(std::string_view(symbol).substr(0, colon)));
  // The checks must come before the table lookup, whose result is dereferenced at once. They turn
  // away text that is no number, fractions such as 225.5, and anything outside 1 to 230.
  if (!n || *n != std::floor(*n) || *n < 1 || *n > 230)
    throw std::invalid_argument("no space group has the number '" + symbol +
                                "' (they run from 1 to 230)");
  std::string hm = gemmi::find_spacegroup_by_number(static_cast<int>(*n))->hm;
  // The suffix goes back on with its colon, so "227:2" becomes the table's symbol for 227 followed
  // by ":2", which look_up then searches like a typed symbol.
  return colon == std::string::npos ? hm : hm + symbol.substr(colon);
}

const gemmi::SpaceGroup* look_up(const std::string& symbol, const Cell& cell) {
  std::string name(trim(symbol));
  // Hermann-Mauguin symbols start with a lattice letter, so a leading digit means a group number.
  if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])))
    name = symbol_of_number(name);
  std::erase(name, '_');  // P6_3/mmc as P63/mmc
  // The cell's angles choose between hexagonal and rhombohedral axes of an R group.
  const gemmi::SpaceGroup* g = gemmi::find_spacegroup_by_name(name, cell.alpha, cell.gamma);
  // Tried only after the name as given has failed, so a spelling that gemmi knows is never
  // altered.
  if (!g) g = gemmi::find_spacegroup_by_name(with_cubic_bar(name), cell.alpha, cell.gamma);
  if (!g)
    throw std::invalid_argument("unknown space group '" + symbol +
                                "': give its Hermann-Mauguin symbol (F m -3 m, Fm-3m) or its "
                                "number (225)");
  return g;
}

// The unique axis of a monoclinic setting: its qualifier names it ("b1", "-c2").
char unique_axis(const gemmi::SpaceGroup& g) {
  const std::string q = g.qualifier;
  const std::size_t at = q.find_first_of("abc");
  // A qualifier that names no axis, the empty one included, means unique axis b.
  return at == std::string::npos ? 'b' : q[at];
}

std::string setting_of(const gemmi::SpaceGroup& g) {
  // The extension is looked at before the qualifier, so a group with one of these four extensions
  // is described by it alone.
  if (g.ext == '1' || g.ext == '2') return std::string("origin choice ") + g.ext;
  if (g.ext == 'H') return "hexagonal axes";
  if (g.ext == 'R') return "rhombohedral axes";
  const std::string q = g.qualifier;
  if (q.empty()) return "";
  if (g.crystal_system() != gemmi::CrystalSystem::Monoclinic) return "axes " + q;
  std::string s = std::string("unique axis ") + unique_axis(g);
  // The digit at the end is the cell choice: "b1" gives "unique axis b, cell choice 1". Taking
  // back() is valid because an empty qualifier has already returned.
  if (std::isdigit(static_cast<unsigned char>(q.back())))
    s += std::string(", cell choice ") + q.back();
  return s;
}

std::string description_of(const gemmi::SpaceGroup& g) {
  const std::string setting = setting_of(g);
  return std::string(g.hm) + " (No. " + std::to_string(g.number) +
         (setting.empty() ? "" : ", " + setting) + ")";
}

// What the crystal system asks of the cell, or "" when the cell has it.
std::string cell_condition(const gemmi::SpaceGroup& g, const Cell& c) {
  using gemmi::CrystalSystem;
  // The tests below ask only for the equalities a system needs. A cell that happens to have more,
  // such as an orthorhombic one with a = b, passes too.
  const bool all_right = right(c.alpha) && right(c.beta) && right(c.gamma);
  const bool hexagonal =
      same(c.a, c.b) && right(c.alpha) && right(c.beta) && equal_angles(c.gamma, 120);
  switch (g.crystal_system()) {
    case CrystalSystem::Triclinic:
      return "";
    case CrystalSystem::Monoclinic: {
      // The two angles other than the one at the unique axis are right angles.
      const char axis = unique_axis(g);
      // The angle at the unique axis is exempt: for axis b, alpha and gamma must be 90 degrees
      // while beta may have any value.
      const bool fits = (axis == 'a' || right(c.alpha)) && (axis == 'b' || right(c.beta)) &&
                        (axis == 'c' || right(c.gamma));
      if (fits) return "";
      return axis == 'a'   ? "beta = gamma = 90 degrees"
             : axis == 'b' ? "alpha = gamma = 90 degrees"
                           : "alpha = beta = 90 degrees";
    }
    case CrystalSystem::Orthorhombic:
      return all_right ? "" : "alpha = beta = gamma = 90 degrees";
    case CrystalSystem::Tetragonal:
      return all_right && same(c.a, c.b) ? "" : "a = b and alpha = beta = gamma = 90 degrees";
    case CrystalSystem::Trigonal:
      // Only the rhombohedral setting has a test of its own. Other trigonal groups, R groups on
      // hexagonal axes among them, fall through to the hexagonal test.
      if (g.ext == 'R') {
        const bool fits = same(c.a, c.b) && same(c.a, c.c) && equal_angles(c.alpha, c.beta) &&
                          equal_angles(c.alpha, c.gamma);
        return fits ? "" : "a = b = c and alpha = beta = gamma";
      }
      [[fallthrough]];
    case CrystalSystem::Hexagonal:
      return hexagonal ? "" : "a = b, alpha = beta = 90 and gamma = 120 degrees";
    case CrystalSystem::Cubic:
      return all_right && same(c.a, c.b) && same(c.a, c.c)
                 ? ""
                 : "a = b = c and alpha = beta = gamma = 90 degrees";
  }
  // Each case above returns, so this is reached only by a value that is none of the named systems,
  // and it sets no condition.
  return "";
}

std::string with_article(const std::string& word) {
  return (word.front() == 'o' ? "an " : "a ") + word;  // only orthorhombic starts with a vowel
}

std::string cell_text(const Cell& c) {
  return "a " + number_text(c.a) + ", b " + number_text(c.b) + ", c " + number_text(c.c) +
         ", alpha " + number_text(c.alpha) + ", beta " + number_text(c.beta) + ", gamma " +
         number_text(c.gamma);
}

}  // namespace

SpaceGroup::SpaceGroup(const std::string& symbol, const Cell& cell) {
  // The cell is used twice: its angles help to pick the setting here, then cell_condition tests
  // the whole cell against that setting. A failure in either step throws, so no SpaceGroup exists
  // without its operations.
  const gemmi::SpaceGroup* g = look_up(symbol, cell);
  const std::string needs = cell_condition(*g, cell);
  if (!needs.empty()) {
    throw std::invalid_argument("the cell does not fit the space group " + description_of(*g) +
                                ": " +
                                with_article(gemmi::crystal_system_str(g->crystal_system())) +
                                " cell needs " + needs + "; the cell given has " + cell_text(cell));
  }
  // The symmetry operations are worked out once here, and is_absent reuses them for each
  // reflection.
  operations_ = std::make_shared<const Operations>(Operations{g, g->operations()});
}

bool SpaceGroup::is_absent(const Hkl& x) const {
  // The indices go in the order h, k, l. In F m -3 m, for example, 1 0 0 is absent because its
  // indices mix odd and even, while 1 1 1 is not.
  return operations_->ops.is_systematically_absent({{x.h, x.k, x.l}});
}

std::string SpaceGroup::description() const { return description_of(*operations_->group); }

std::string SpaceGroup::absence_reason() const {
  return "systematically absent in " + description();
}

std::string absences_note(const SpaceGroup* group) {
  if (group)
    return "space group " + group->description() +
           ": its systematically absent reflections are left out";
  return "systematic absences are not known: every reflection of the cell is taken "
         "(--space-group SYMBOL leaves out the absent ones)";
}

}  // namespace granul
