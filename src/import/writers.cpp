// The pattern-file and instruction-file writers of the import.
#include "import/writers.h"

#include "platform/count_field.h"
#include "platform/fixed_format.h"

namespace granul {

namespace {

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::vector<std::string> pattern_file_lines(const std::string& title, const std::string& date,
                                            const std::vector<PatternBlock>& blocks) {
  std::vector<std::string> lines;
  // The two fields put the title in columns 1 to 53 and the date in 54 to 72. Blanks at the end of
  // the record are then cut, so a record with an empty date ends with its title.
  lines.push_back(rtrim(format_line("A53 A19", {pad(title, 53), pad(date, 19)})));
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const PatternBlock& k = blocks[b];
    if (b > 0) lines.push_back(k.caption);
    // The values must follow the order of the descriptor: four integers, the time, then start, end
    // and step, then the wavelength. The end angle comes from the number of counts: start 20, step
    // 0.02 and 101 counts give 22.
    lines.push_back(format_line("4I4 F10.2 3F10.4 F10.7",
                                {k.hkl.h, k.hkl.k, k.hkl.l, static_cast<int>(k.counts.size()),
                                 k.time, k.start, k.end(), k.step, k.wavelength}));
    // Static, so the layout is built once, at the first block, and serves the counts of all blocks
    // and later calls.
    static const Layout COUNT(COUNT_FIELD.descriptor());
    for (double c : k.counts) lines.push_back(format_line(COUNT, {c}));
  }
  return lines;
}

std::vector<std::pair<std::size_t, std::size_t>> order_pairs(const std::vector<Hkl>& r) {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < r.size(); ++i) {
    for (std::size_t j = i + 1; j < r.size(); ++j) {
      // The second order must come later in the list. With 1 1 1 at index 0 and 2 2 2 at index 2
      // the pair is (0, 2); in the opposite order there is none.
      if (r[j] == Hkl{2 * r[i].h, 2 * r[i].k, 2 * r[i].l}) pairs.push_back({i, j});
    }
  }
  return pairs;
}

std::vector<std::string> instruction_file_lines(const InstructionPlan& plan) {
  std::vector<std::string> l;
  l.push_back("* " + plan.reference + ".GIN: starting run instructions for the reference " +
              plan.reference + ".IDL against the broadened " + plan.broadened + ".IDL,");
  l.push_back("* written by granul import. Column 1 holds the line code (O, Q, R, S, E); a line");
  l.push_back("* with anything else in column 1, like these, is a comment.");
  for (const std::string& o : plan.origin) l.push_back("* " + o);
  l.push_back("*");
  l.push_back(
      "* Switches, \"Y\" in the odd columns 9 to 47: 13 print A values, 15 strain values and the");
  l.push_back(
      "* Warren-Averbach analysis, 25-41 the nine integral-breadth methods, and every plot (17,");
  l.push_back("* 21, 23, 43-47); the coefficient listings (9, 11, 19) are off.");
  l.push_back("*       9 1 3 5 7 9 1 3 5 7 9 1 3 5 7 9 1 3 5 7");
  // The switches are read by column, as the ruler above shows: the first stands in column 9 and
  // each next one two columns on, so the third is in 13 and the sixth in 19. A blank added or lost
  // shifts all the switches after it.
  l.push_back("O       N N Y Y Y N Y Y Y Y Y Y Y Y Y Y Y Y Y Y");
  l.push_back("*");
  l.push_back(
      "* Numbers from column 12, each followed by a blank: Stokes coefficients, background points");
  l.push_back(
      "* at each scan end (about a tenth of the shortest window), three column lengths L in");
  l.push_back("* angstrom (0: 60, 120 and 180), column length step.");
  // The literal fills columns 1 to 10, so the first number has columns 11 to 14. Up to three
  // digits leave column 11 blank, and 60 lands in columns 13 and 14. The three zeros ask for the
  // default column lengths.
  l.push_back(
      format_line("'Q NUMBERS ' 6I4", {plan.coefficients, plan.background_points, 0, 0, 0, 10}));
  l.push_back("*");
  l.push_back("* The reflections of the run, one R line each, indices h k l from column 8.");
  // The letter and six blanks take columns 1 to 7, which puts h in 8 to 11, k in 12 to 15 and l in
  // 16 to 19.
  for (const Hkl& x : plan.reflections) l.push_back(format_line("'R' 6X 3I4", {x.h, x.k, x.l}));
  const auto pairs = order_pairs(plan.reflections);
  l.push_back("*");
  if (pairs.empty()) {
    l.push_back("* No two reflections are orders one and two of each other.");
  } else {
    l.push_back(
        "* Orders one and two, paired for Warren-Averbach by the run itself (no W lines needed):");
    for (const auto& [i, j] : pairs) {
      l.push_back("*   " + hkl_text(plan.reflections[i]) + " and " + hkl_text(plan.reflections[j]));
    }
  }
  l.push_back("*");
  l.push_back(
      "* Stokes deconvolution, one S line per reflection in the order of the files: column 8 the");
  l.push_back(
      "* method signal (1: damping fitted in the noise region), columns 9-11 the weight power.");
  // Runs over the same list as the R lines, which keeps the S lines in the same order.
  for (const Hkl& x : plan.reflections) {
    std::string caption(1, ' ');  // built in steps: GCC 12 warns falsely on " " + text
    caption += hkl_text(x);
    // The caption takes columns 2 to 7, so the method signal 1 falls in column 8 and the weight
    // power, written 1.0, in 9 to 11. A caption of another width would move both.
    l.push_back(format_line("'S' A6 I1 F3.1", {pad(caption, 6), 1, 1.0f}));
  }
  l.push_back("E");
  return l;
}

}  // namespace granul
