// The instruction file reader.
#include "control/instructions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "records/labels.h"

namespace granul {

namespace {

constexpr std::size_t LINE_WIDTH = 80;  // every instruction line is read as 80 columns
constexpr int MAX_SPECIAL = 50;         // special-control lines kept (one per reflection)

struct Where {
  std::string file;
  int line;
  std::string at() const { return file + " line " + std::to_string(line); }
};

// The twenty switches of an "O" line, in the order of their columns 9, 11, ..., 47.
std::vector<int*> switches(RunState& rs) {
  RecordIO& io = rs.IO;
  std::vector<int*> s = {&io.LFCOEF, &io.LSTOKE, &io.LAVAL,  &io.LSTRN,
                         &io.LPLRAW, &io.LVOLUM, &io.LPLFCO, &io.LPLUFO};
  for (int k = 1; k <= 9; ++k) s.push_back(&io.LMETH(k));
  s.insert(s.end(), {&io.LPLEPS, &io.LPLFCL, &io.LPLFCD});
  return s;
}

void read_switches(RunState& rs, const std::string& line) {
  std::size_t column = 9;
  for (int* sw : switches(rs)) {
    *sw = line[column - 1] == 'Y' ? 1 : 0;
    column += 2;
  }
}

// Items of columns first..80: an item begins at a non-blank and ends at the next blank;
// `closed` tells whether a blank follows it within column 80.
struct Item {
  std::string text;
  std::size_t first;  // column of its first character
  bool closed;
};

std::vector<Item> items_between(const std::string& line, std::size_t first) {
  std::vector<Item> items;
  std::size_t i = first - 1;
  while (i < LINE_WIDTH) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < LINE_WIDTH && line[i] != ' ') ++i;
    items.push_back({line.substr(start, i - start), start + 1, i < LINE_WIDTH});
  }
  return items;
}

void read_quantities(RunState& rs, const std::string& line, const Where& w) {
  std::vector<int> q(8, 0);
  std::size_t count = 0;
  for (const Item& item : items_between(line, 12)) {
    if (!item.closed) break;  // a number must be followed by a blank within column 80
    if (count == q.size()) {
      throw InputError(w.at() + ": a \"Q\" line holds at most eight numbers");
    }
    // Only the last three characters of an item count; read where they stand in the line, so
    // a fault names the line's own columns.
    const std::size_t tail = std::min<std::size_t>(item.text.size(), 3);
    FieldReader reader(line, w.file, w.line);
    reader.X(static_cast<int>(item.first + item.text.size() - tail) - 1);
    q[count] = reader.I(static_cast<int>(tail), "\"Q\" number " + std::to_string(count + 1));
    ++count;
  }
  if (q[0] > 0) rs.FOUR.NSTOK = std::min(q[0], MAXCOF);
  if (q[1] > 0) rs.INPT.NBKPT = q[1];
  for (int i = 1; i <= 3; ++i)
    rs.IO.PLOTL(i) = static_cast<float>(q[static_cast<std::size_t>(i) + 1]);
  if (q[5] > 0) rs.FOUR.STEPL = static_cast<float>(q[5]);
}

// The label of an "R" or "W" line: the last three items of columns 8..80, right-aligned in
// four columns each, filled from the right; each item must read as an integer.
std::string line_label(const std::string& line, const Where& w) {
  std::vector<Item> items = items_between(line, 8);
  if (items.size() > 3) items.erase(items.begin(), items.end() - 3);
  std::string label = blanks(12);
  std::size_t field = 3 - items.size();
  for (const Item& item : items) {
    if (item.text.size() > 4) {
      throw InputError(w.at() + ", column " + std::to_string(item.first) +
                       ": a Miller index has at most four characters, found '" + item.text + "'");
    }
    // An index that is not an integer is an input error naming its columns in the line.
    FieldReader reader(line, w.file, w.line);
    reader.X(static_cast<int>(item.first) - 1);
    reader.I(static_cast<int>(item.text.size()), std::string(1, "hkl"[field]));
    label.replace(field * 4 + 4 - item.text.size(), item.text.size(), item.text);
    ++field;
  }
  return label;
}

struct Reading {
  int members = 0;  // members of the subset being built
  int special = 0;  // special-control lines stored
};

void add_reflection(RunState& rs, const std::string& label, const Where& w) {
  if (rs.INPT.NREFS == MAXREF) {
    throw InputError(w.at() + ": more than 50 \"R\" lines; a run takes at most 50 reflections");
  }
  rs.INPT.NREFS += 1;
  rs.EMERGC.LABELS(rs.INPT.NREFS, 1) = label;
}

void add_subset_line(RunState& rs, const std::string& label, const Where& w, Reading& r) {
  const Miller hkl = read_label(label, w.file, w.line);
  if (hkl.h <= -99 || hkl.k <= -99 || hkl.l <= -99) {
    if (rs.EMERG.NSUBS == 9) stop(" TOO MANY WARREN SUBSETS. MAKE MORE RUNS.");
    rs.EMERG.NSUBS += 1;
    rs.EMERG.NSUB(rs.EMERG.NSUBS) = r.members;
    r.members = 0;
    return;
  }
  r.members += 1;
  if (r.members > MAXREF) stop(" TOO MANY WARREN REFLECTIONS PER SUBSET");
  rs.EMERGC.LABELS(r.members, rs.EMERG.NSUBS + 2) = label;
}

void add_special_control(RunState& rs, const std::string& line, const Where& w, Reading& r) {
  rs.IO.ISTOKS = 1;
  FieldReader reader(line, w.file, w.line);
  reader.X(7);
  const int signal = reader.I(1, "method signal");
  const float power = reader.F(3, 1, "weight power");
  if (signal >= 0 && power >= 1.0f && r.special < MAX_SPECIAL) {
    r.special += 1;
    rs.EMERG.MSIGR(r.special) = signal;
    rs.EMERG.WPOWR(r.special) = power;
  }
}

// Acts on one line; returns false at the "E" line.
bool act_on_line(RunState& rs, const std::string& line, const Where& w, Reading& r) {
  switch (line[0]) {
    case 'E':
      return false;
    case 'O':
      read_switches(rs, line);
      break;
    case 'Q':
      read_quantities(rs, line, w);
      break;
    case 'R':
      add_reflection(rs, line_label(line, w), w);
      break;
    case 'W':
      add_subset_line(rs, line_label(line, w), w, r);
      break;
    case 'S':
      add_special_control(rs, line, w, r);
      break;
    default:
      break;  // any other character in column 1 makes a comment line
  }
  return true;
}

}  // namespace

void INBATC(RunState& rs) {
  rs.INPT.NREFS = 0;
  rs.FOUR.NSTOK = MAXCOF;
  rs.INPT.NBKPT = 20;
  rs.IO.ISTOKS = 0;
  Reading reading;
  const int unit = rs.IO.LUINS;
  for (;;) {
    const auto line = rs.units.read(unit);
    const std::string file = trim_right(rs.units.name(unit));
    if (!line) throw InputError(file + ": the file ends before its \"E\" line");
    const Where where{file, rs.units.line_number(unit)};
    if (!act_on_line(rs, pad(*line, LINE_WIDTH), where, reading)) return;
  }
}

}  // namespace granul
