// Powder CIF: the data blocks of a CIF, and from the measured one (or the block named) its
// 2-theta column or range, its counts or intensities, their uncertainties or least-squares
// weights, the counting time and the wavelength.
#include <algorithm>
#include <cmath>
#include <map>

#include "formats/readers.h"
#include "formats/text.h"

namespace granul {

namespace {

// Turns CIF text into one MeasuredPattern in stages: tokenize flattens the bytes into tokens with
// line numbers, parse_blocks groups these into Block and Loop records, and choose_block picks the
// block whose intensity loop is read. read_pdcif runs the stages in order and keeps the block
// vector alive, because the chosen block and the looked-up tokens are references and pointers into
// it. The quoted flag travels with the text, since only bare text can be a tag or keyword. Numbers
// are converted last, when a column or item is used, so a bad one is reported with its line.
struct Token {
  std::string text;
  std::size_t line = 0;  // 1-based
  bool quoted = false;
};

// Values lie in file order, row after row, so row r, column c is at r * tags.size() + c.
// parse_blocks lets no loop through without a tag or with a partial row, and the readers'
// divisions by the tag count rely on that.
struct Loop {
  std::vector<std::string> tags;  // lower case
  std::vector<Token> values;
  std::size_t line = 0;
  // The match is exact, so the tag must be passed in capitals, the form parse_blocks stores; -1
  // means the loop lacks it.
  int column(const std::string& tag) const {
    const auto it = std::find(tags.begin(), tags.end(), tag);
    return it == tags.end() ? -1 : static_cast<int>(it - tags.begin());
  }
};

// Items are single tag-value pairs, looped data stay apart in loops. The map keys are in capitals,
// like the loop tags.
struct Block {
  std::string name;
  std::size_t line = 0;
  std::map<std::string, Token> items;  // tag (lower case) -> value
  std::vector<Loop> loops;
};

// Splits one line into tokens; a '#' outside quotes starts a comment.
void tokenize_line(std::string_view line, std::size_t number, std::vector<Token>& out) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '#') {
      // Reached only where a token would begin: in a#b the '#' is part of the bare token.
      return;
    } else if (c == '\'' || c == '"') {
      std::size_t end = i + 1;  // a closing quote is one followed by white space or the line end
      // With this test 'a'b c' is the single value a'b c, as its second quote is followed by a
      // letter. A quote that is not closed takes the rest of the line.
      while (end < line.size() &&
             !(line[end] == c &&
               (end + 1 == line.size() || line[end + 1] == ' ' || line[end + 1] == '\t'))) {
        ++end;
      }
      out.push_back({std::string(line.substr(i + 1, end - i - 1)), number, true});
      i = end + 1;
    } else {
      std::size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
      out.push_back({std::string(line.substr(i, end - i)), number, false});
      i = end;
    }
  }
}

// Lines are taken one by one, except that a ';' in the first column opens a text field spanning
// several. Line breaks are not kept as tokens, so the parser sees one flat sequence.
std::vector<Token> tokenize(std::string_view bytes) {
  const auto lines = text_lines(bytes);
  std::vector<Token> tokens;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (!lines[n].empty() && lines[n][0] == ';') {  // a text field, up to a line starting with ';'
      std::string text(lines[n].substr(1));
      const std::size_t first = n;
      // Inner lines are added untouched, so a '#', a quote or a tag inside the field stays text.
      // Without a closing ';' the field runs to the end of the file.
      while (++n < lines.size() && (lines[n].empty() || lines[n][0] != ';')) {
        text += '\n';
        text += lines[n];
      }
      // Marked as quoted so that a text beginning with '_' or data_ still counts as a value; the
      // line is the one that opened the field.
      tokens.push_back({text, first + 1, true});
      // Values may follow the closing ';' on the same line. The index stays on that line here, and
      // the for loop then steps past it.
      if (n < lines.size()) tokenize_line(lines[n].substr(1), n + 1, tokens);
      continue;
    }
    tokenize_line(lines[n], n + 1, tokens);
  }
  return tokens;
}

// A prefix test, because a block heading carries its name in the same token: data_si matches
// data_.
bool is_keyword(const Token& t, std::string_view word) {
  return !t.quoted && starts_with_ci(t.text, word);
}

// Tells where a run of loop values stops and whether an item lacks its value. Quoted tokens never
// end the run.
bool ends_values(const Token& t) {
  return !t.quoted && (t.text[0] == '_' || is_keyword(t, "loop_") || is_keyword(t, "data_") ||
                       is_keyword(t, "save_") || is_keyword(t, "global_"));
}

// Walks the tokens once, with every branch either moving the index on or throwing. Items and loops
// go to the latest data_ heading, so a heading must come before them.
std::vector<Block> parse_blocks(const std::vector<Token>& tokens, const std::string& name) {
  std::vector<Block> blocks;
  std::size_t i = 0;
  while (i < tokens.size()) {
    const Token& t = tokens[i];
    const std::string where = "line " + std::to_string(t.line);
    if (is_keyword(t, "data_")) {
      blocks.push_back({t.text.substr(5), t.line, {}, {}});
      ++i;
    } else if (blocks.empty()) {
      bad_input(name, where, "expected a data_ block heading, found " + quoted(t.text));
    } else if (is_keyword(t, "loop_")) {
      Loop loop;
      loop.line = t.line;
      for (++i; i < tokens.size() && !tokens[i].quoted && tokens[i].text[0] == '_'; ++i) {
        // Capitals here and for the item tags below make the lookups independent of case:
        // _pd_meas_counts_total is found as _PD_MEAS_COUNTS_TOTAL.
        loop.tags.push_back(upper(tokens[i].text));
      }
      // Rows are not tied to lines in a CIF, so all values up to the next tag or keyword are
      // collected and the rows follow from the count.
      for (; i < tokens.size() && !ends_values(tokens[i]); ++i) loop.values.push_back(tokens[i]);
      if (loop.tags.empty()) bad_input(name, where, "a loop_ without tags");
      // A missing or extra value would shift every later column: 7 values under 3 tags are
      // refused, 6 make two rows.
      if (loop.values.size() % loop.tags.size() != 0) {
        bad_input(name, where,
                  "the loop holds " + std::to_string(loop.values.size()) +
                      " values, not a whole number of rows of " + std::to_string(loop.tags.size()));
      }
      blocks.back().loops.push_back(std::move(loop));
    } else if (!t.quoted && t.text[0] == '_') {
      // Without this check the next tag would be swallowed as the value and the items after it
      // would be misread.
      if (i + 1 >= tokens.size() || ends_values(tokens[i + 1])) {
        bad_input(name, where, "the item " + quoted(t.text) + " has no value");
      }
      // A tag repeated within the block replaces the earlier value.
      blocks.back().items[upper(t.text)] = tokens[i + 1];
      i += 2;
    } else if (is_keyword(t, "save_") || is_keyword(t, "global_")) {
      ++i;
    } else {
      bad_input(name, where, "expected an item name, loop_ or data_, found " + quoted(t.text));
    }
  }
  return blocks;
}

// A CIF number, with its standard uncertainty in parentheses: "123.4(5)" is 123.4 +- 0.5.
struct CifNumber {
  double value = 0, su = -1;  // su < 0: none given
};

// The part before the parenthesis is the value; the digits inside count in units of its last
// decimal place. Text that fits neither form gives nullopt, never a partial number.
std::optional<CifNumber> cif_number(const std::string& text) {
  const std::size_t open = text.find('(');
  CifNumber n;
  const auto v = to_number(std::string_view(text).substr(0, open));
  if (!v) return std::nullopt;
  n.value = *v;
  if (open == std::string::npos) return n;
  // The shortest valid tail is a parenthesis, one digit and the closing one, hence at least open +
  // 3 characters.
  if (text.back() != ')' || text.size() < open + 3) return std::nullopt;
  const std::string digits = text.substr(open + 1, text.size() - open - 2);
  const auto su = to_number(digits);
  // to_number would also take a sign or a decimal point, so the digits are checked separately.
  if (!su || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const std::size_t point = text.find('.');
  int decimals = 0;
  // For 123.45(12) the point is at 3 and the parenthesis at 6, which gives 2 decimals and an
  // uncertainty of 12 * 0.01 = 0.12. Without a point, 1234(12) keeps 12.
  if (point != std::string::npos && point < open) decimals = static_cast<int>(open - point - 1);
  const std::size_t e = text.find_first_of("eE");
  int exponent = 0;
  if (e != std::string::npos && e < open) return std::nullopt;  // su with an exponent: not read
  n.su = *su * std::pow(10.0, exponent - decimals);
  return n;
}

// The CIF placeholders ? and . are not numbers either, so a column or item that is read must have
// a real value throughout.
CifNumber need_number(const Token& t, const std::string& tag, const std::string& name) {
  const auto n = cif_number(t.text);
  if (!n)
    bad_input(name, "line " + std::to_string(t.line) + " (" + tag + ")",
              quoted(t.text) + " is not a number");
  return *n;
}

// In order of preference: read_loop takes the first of these that the loop has.
const char* const X_TAGS[] = {"_PD_MEAS_2THETA_SCAN", "_PD_PROC_2THETA_CORRECTED",
                              "_PD_MEAS_ANGLE_2THETA"};
// Order matters within a loop, where the first tag present is the one read. The _PD_MEAS prefix
// also raises a block's score in choose_block.
const char* const Y_TAGS[] = {"_PD_MEAS_COUNTS_TOTAL", "_PD_MEAS_INTENSITY_TOTAL",
                              "_PD_PROC_INTENSITY_TOTAL"};

// The loop holding the intensities, with the index of its intensity tag.
const Loop* data_loop(const Block& b, std::string* y_tag) {
  // Loops are tried in file order before tags, so the first loop with one of the tags is used. On
  // failure y_tag is left unchanged.
  for (const Loop& l : b.loops) {
    for (const char* tag : Y_TAGS) {
      if (l.column(tag) >= 0) {
        *y_tag = tag;
        return &l;
      }
    }
  }
  return nullptr;
}

std::string lower_name(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Returns a reference into blocks, which must outlive it. Only blocks with an intensity loop are
// candidates, and read_loop depends on that.
const Block& choose_block(const std::vector<Block>& blocks, const std::string& wanted,
                          const std::string& name, MeasuredPattern& p) {
  std::string tag;
  std::vector<const Block*> candidates;
  for (const Block& b : blocks) {
    if (data_loop(b, &tag)) candidates.push_back(&b);
  }
  if (!wanted.empty()) {
    // The block may be named with or without data_ and in either case: DATA_Si and si both match
    // data_Si.
    std::string w = lower_name(wanted);
    if (w.rfind("data_", 0) == 0) w = w.substr(5);
    for (const Block* b : candidates) {
      if (lower_name(b->name) == w) return *b;
    }
    bad_input(name, "", "no data block data_" + wanted + " with a powder pattern");
  }
  if (candidates.empty()) {
    bad_input(name, "",
              "no data block holds a powder pattern (a loop of _pd_meas_counts_total, "
              "_pd_meas_intensity_total or _pd_proc_intensity_total)");
  }
  const Block* chosen = candidates.front();
  if (candidates.size() > 1) {
    // The measured block: measured intensities, else a name that says so, else the first not
    // named as calculated.
    const auto score = [&](const Block* b) {
      // Sets tag for this block again, since the search above left it at the last block that
      // matched.
      data_loop(*b, &tag);
      const std::string n = lower_name(b->name);
      // The weights 4, 2 and 1 let a stronger sign outvote the weaker ones together: a _PD_MEAS
      // column in a block named si_calc scores 4, a _PD_PROC column in si_meas 2 + 1 = 3.
      return (tag.rfind("_PD_MEAS", 0) == 0 ? 4 : 0) +
             (n.find("meas") != std::string::npos ? 2 : 0) +
             (n.find("calc") == std::string::npos ? 1 : 0);
    };
    for (const Block* b : candidates) {
      // Strictly greater, so the earliest block wins a tie.
      if (score(b) > score(chosen)) chosen = b;
    }
    p.notes.push_back("read the measured data block data_" + chosen->name + " of " +
                      std::to_string(candidates.size()) + " (--block names another)");
  }
  return *chosen;
}

// The chosen block comes first, then all blocks in file order, because a CIF may keep shared
// conditions in a block of their own. The pointer is valid as long as blocks is.
const Token* item(const std::vector<Block>& blocks, const Block& first, const std::string& tag) {
  if (const auto it = first.items.find(tag); it != first.items.end()) return &it->second;
  for (const Block& b : blocks) {
    if (const auto it = b.items.find(tag); it != b.items.end()) return &it->second;
  }
  return nullptr;
}

void read_wavelengths(const std::vector<Block>& blocks, const Block& block, MeasuredPattern& p) {
  const std::string& name = p.source;
  // A single wavelength leaves ka2 and the ratio at 0, which stands for none given.
  if (const Token* t = item(blocks, block, "_DIFFRN_RADIATION_WAVELENGTH")) {
    p.ka1 = checked_wavelength(need_number(*t, "_diffrn_radiation_wavelength", name).value, name,
                               "line " + std::to_string(t->line));
    return;
  }
  for (const Block& b : blocks) {
    for (const Loop& l : b.loops) {
      const int w = l.column("_DIFFRN_RADIATION_WAVELENGTH");
      if (w < 0) continue;
      const int wt = l.column("_DIFFRN_RADIATION_WAVELENGTH_WT");
      const std::size_t rows = l.values.size() / l.tags.size();
      // With 3 tags, row 1 and column 2 is value 1 * 3 + 2 = 5.
      const auto at = [&](std::size_t r, int c) {
        return l.values[r * l.tags.size() + static_cast<std::size_t>(c)];
      };
      const auto wavelength = [&](std::size_t r) {
        return checked_wavelength(need_number(at(r, w), "_diffrn_radiation_wavelength", name).value,
                                  name, "line " + std::to_string(at(r, w).line));
      };
      // The first row is taken as Ka1 and the second as Ka2; further rows are not read.
      p.ka1 = wavelength(0);
      if (rows > 1) {
        p.ka2 = wavelength(1);
        if (wt >= 0) {
          const double w1 = need_number(at(0, wt), "_diffrn_radiation_wavelength_wt", name).value;
          const double w2 = need_number(at(1, wt), "_diffrn_radiation_wavelength_wt", name).value;
          // Weights 1.0 and 0.5 give 0.5. A first weight of zero cannot be divided by and leaves
          // the ratio at 0.
          if (w1 > 0) p.ka2_ratio = w2 / w1;
        }
      }
      return;
    }
  }
}

// The title falls back to the block name, and the date to the block identifier when no start time
// is given.
void read_title(const std::vector<Block>& blocks, const Block& block, MeasuredPattern& p) {
  const Token* phase = item(blocks, block, "_PD_PHASE_NAME");
  p.title = phase ? phase->text : block.name;
  if (const Token* t = item(blocks, block, "_PD_MEAS_DATETIME_INITIATED")) {
    p.date = t->text.substr(0, 10);
  } else if (const auto it = block.items.find("_PD_BLOCK_ID"); it != block.items.end()) {
    const std::string& id = it->second.text;  // begins with the date: yyyy-mm-ddThh:mm:ss|...
    // The dashes at positions 4 and 7 tell a leading date from a free-form identifier; otherwise
    // the date stays empty.
    if (id.size() >= 10 && id[4] == '-' && id[7] == '-') p.date = id.substr(0, 10);
  }
}

// 2-theta from the range items when the loop has no 2-theta column.
std::vector<double> range_positions(const Block& b, std::size_t rows, const std::string& name) {
  std::vector<double> tt;
  for (const char* stem : {"_PD_MEAS_2THETA_RANGE_", "_PD_PROC_2THETA_RANGE_"}) {
    const auto min = b.items.find(std::string(stem) + "MIN");
    const auto inc = b.items.find(std::string(stem) + "INC");
    // Both the start and the step are needed; a stem lacking either is passed over for the next
    // one.
    if (min == b.items.end() || inc == b.items.end()) continue;
    const double lo = need_number(min->second, "2theta_range_min", name).value;
    const double step = need_number(inc->second, "2theta_range_inc", name).value;
    if (step <= 0)
      bad_input(name, "line " + std::to_string(inc->second.line),
                "the 2-theta step " + number_text(step) + " is not positive");
    // Each position is computed from the start rather than from the one before, so rounding errors
    // do not add up over a long scan.
    for (std::size_t i = 0; i < rows; ++i) tt.push_back(lo + double(i) * step);
    const auto max = b.items.find(std::string(stem) + "MAX");
    if (max != b.items.end()) {
      const double hi = need_number(max->second, "2theta_range_max", name).value;
      // Half a step allows for rounding but catches one point too many or too few: from 10 in
      // steps of 0.02, 4501 points end at 100, and a stated end of 100.02 is refused.
      if (std::fabs(tt.back() - hi) > 0.5 * step) {
        bad_input(name, "line " + std::to_string(max->second.line),
                  "the range ends at " + number_text(hi) + " but " + std::to_string(rows) +
                      " points from " + number_text(lo) + " in steps of " + number_text(step) +
                      " end at " + number_text(tt.back()));
      }
    }
    return tt;
  }
  bad_input(name, "data_" + b.name,
            "no 2-theta column (_pd_meas_2theta_scan or _pd_proc_2theta_corrected) and no "
            "_pd_meas_2theta_range_min and _inc");
}

// Needs a block that data_loop accepts, as choose_block returns, since the result is dereferenced
// unchecked. Fills two_theta, y and, if known, sigma with one entry per row.
void read_loop(const Block& b, MeasuredPattern& p) {
  std::string y_tag;
  const Loop& l = *data_loop(b, &y_tag);
  const std::size_t width = l.tags.size(), rows = l.values.size() / width;
  int x = -1;
  // Keeps the first column found, so later tags are tried only while x is still -1.
  for (const char* tag : X_TAGS) x = x >= 0 ? x : l.column(tag);
  const int y = l.column(y_tag);
  const int su = l.column(y_tag + "_SU");
  const int weight = l.column("_PD_PROC_LS_WEIGHT");
  p.counts = y_tag == "_PD_MEAS_COUNTS_TOTAL";
  if (x < 0) p.two_theta = range_positions(b, rows, p.source);
  bool any_su = su >= 0 || weight >= 0;
  std::vector<double> sig;
  for (std::size_t r = 0; r < rows; ++r) {
    const auto at = [&](int c) { return l.values[r * width + static_cast<std::size_t>(c)]; };
    if (x >= 0)
      p.two_theta.push_back(
          need_number(at(x), l.tags[static_cast<std::size_t>(x)], p.source).value);
    const CifNumber v = need_number(at(y), y_tag, p.source);
    p.y.push_back(v.value);
    // Three sources in rising priority: the parentheses on the intensity, a separate _SU column,
    // then the least-squares weight.
    double s = v.su;
    if (su >= 0) s = need_number(at(su), y_tag + "_su", p.source).value;
    if (weight >= 0) {
      const double w = need_number(at(weight), "_pd_proc_ls_weight", p.source).value;
      // The weight is taken as 1 / s^2, so 0.0025 gives 1 / 0.05 = 20.
      s = w > 0 ? 1.0 / std::sqrt(w) : 0.0;  // a weight of zero: no statistics for the point
    }
    // One point with an uncertainty is enough for the column to be kept.
    any_su = any_su || s >= 0;
    sig.push_back(s);
  }
  if (any_su) {
    // Points without one still hold -1 and become 0, so that sigma has the same length as y. If no
    // point has one, sigma stays empty.
    for (double& s : sig) s = std::max(s, 0.0);
    p.sigma = sig;
  }
}

}  // namespace

MeasuredPattern read_pdcif(std::string_view bytes, const std::string& name,
                           const std::string& block) {
  MeasuredPattern p;
  // Set before the other steps because read_loop and read_wavelengths take the file name for their
  // messages from here.
  p.source = name;
  p.format = "powder CIF";
  const auto blocks = parse_blocks(tokenize(bytes), name);
  // Reached only when there are no tokens at all, for instance in an empty file; parse_blocks
  // itself refuses any other text before a heading.
  if (blocks.empty()) bad_input(name, "", "no data_ block: not a CIF");
  const Block& b = choose_block(blocks, block, name, p);
  p.format += " (data_" + b.name + ")";
  read_loop(b, p);
  read_wavelengths(blocks, b, p);
  read_title(blocks, b, p);
  if (const Token* t = item(blocks, b, "_PD_MEAS_STEP_COUNT_TIME")) {
    p.counting_time = need_number(*t, "_pd_meas_step_count_time", name).value;
  }
  return p;
}

}  // namespace granul
