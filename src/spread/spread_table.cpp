// The statistics of the figures over the replicas and the table that shows them.
#include "spread/spread_table.h"

#include <algorithm>
#include <cmath>

#include "platform/fixed_format.h"
#include "results/csv_field.h"
#include "results/number_text.h"

namespace granul {

namespace {

// Shared by row_line and heading, so the columns stay aligned when it changes.
constexpr std::size_t NAME_WIDTH = 44;  // columns of a figure's name

// Needs at least one value, sorted ascending; with none, size() - 1 would wrap around. For 200
// values and p = 0.16, h is 31.84, so the result lies 0.84 of the way from sorted[31] to
// sorted[32]. A single value is its own percentile.
double percentile(const std::vector<double>& sorted, double p) {
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const auto lo = static_cast<std::size_t>(std::floor(h));
  if (lo + 1 >= sorted.size()) return sorted.back();
  return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[lo + 1] - sorted[lo]);
}

// Meaningful only for a mean other than 0; callers test that before they use the result.
double relative_sd(const Spread& s) { return s.sd / std::fabs(s.mean); }

// A single value has no deviation to judge. With a mean of 0 the ratio is undefined, so any
// scatter counts as wide. Otherwise a mean of 250 with a deviation of 60 gives 0.24, above the
// 0.20 limit; exactly the limit is not wide.
bool spread_wide(const Spread& s) {
  if (s.n < 2) return false;
  return s.mean == 0.0 ? s.sd > 0.0 : relative_sd(s) > WIDE_SPREAD;
}

// The edit descriptor of a figure's numbers, by kind.
const char* number_layout(FigureKind kind) {
  switch (kind) {
    case FigureKind::BREADTH:
      return "F12.4";
    case FigureKind::RATIO:
      return "F12.3";
    case FigureKind::SIZE:
      return "F12.1";
    case FigureKind::STRAIN:
      break;
  }
  // Strains use an exponent, where a fixed number of decimals would lose the digits of a small
  // value. Each descriptor is 12 columns wide, matching the "12X" gap in row_line.
  return "E12.4";
}

}  // namespace

const char* unit_of(FigureKind kind) {
  switch (kind) {
    case FigureKind::BREADTH:
      return "deg 2-theta";
    case FigureKind::SIZE:
      return "angstrom";
    case FigureKind::RATIO:
    case FigureKind::STRAIN:
      break;
  }
  return "";
}

// An unresolved reflection outranks everything else. A wide size thus gets '!', a wide strain '~'.
char mark_of(const SpreadRow& row) {
  if (row.unresolved || (row.wide && row.figure.kind != FigureKind::STRAIN)) return '!';
  return row.wide ? '~' : ' ';
}

// Both reasons can hold at once and are then joined by "; ", which keeps commas out of the
// unquoted CSV field. The limits are typed as text, so they must be edited together with
// RESOLVED_RATIO and WIDE_SPREAD.
std::string reason_of(const SpreadRow& row) {
  std::string reason = row.unresolved ? "breadth ratio below 1.2" : "";
  if (row.wide) reason += (reason.empty() ? "" : "; ") + std::string("relative std dev above 20 %");
  return reason;
}

std::string plain_name(const Figure& f) {
  const std::size_t b = f.name.find_first_not_of(' ');
  const std::size_t e = f.name.find_last_not_of(' ');
  return b == std::string::npos ? "" : f.name.substr(b, e - b + 1);
}

namespace {

// Builds the layout and the list of values side by side: a descriptor that takes a value must have
// one in `values`, in the same order, while a gap takes none.
std::string row_line(const SpreadRow& row) {
  const Spread& s = row.spread;
  const std::string number = number_layout(row.figure.kind);
  std::string layout = "1X A1 1X A" + std::to_string(NAME_WIDTH);
  std::vector<FmtValue> values = {std::string(1, mark_of(row)), pad(row.figure.name, NAME_WIDTH)};
  const auto add = [&](bool present, double v, const std::string& descriptor, const char* gap) {
    // The same test governs both lines. If they disagreed, the later numbers would land in the
    // wrong columns. With one replica, for example, the deviation becomes "12X" and the 16th
    // percentile still stands under its heading.
    layout += " " + (present && std::isfinite(v) ? descriptor : std::string(gap));
    if (present && std::isfinite(v)) values.emplace_back(v);
  };
  add(true, row.figure.value, number, "12X");
  add(s.n >= 1, s.mean, number, "12X");
  add(s.n >= 2, s.sd, number, "12X");
  add(s.n >= 1, s.p16, number, "12X");
  add(s.n >= 1, s.p84, number, "12X");
  // The ratio is computed even when the mean is 0, but `present` is then false and the infinity or
  // NaN is dropped.
  add(s.n >= 2 && s.mean != 0.0, 100.0 * relative_sd(s), "F9.1", "9X");
  layout += " I9";
  values.emplace_back(s.n);
  return format_line(layout, values);
}

// The titles are spaced to fit row_line: 3 + 44 columns before the numbers, five of 12, then two
// of 9. A change of width in one needs the same change in the other.
std::vector<std::string> heading(const SpreadTable& t) {
  return {
      format_line("' Spread of the figures over ' A ' replicas, seed ' A ': every count of both "
                  "pattern files drawn afresh'",
                  {std::to_string(t.runs), std::to_string(t.seed)}),
      " from a Poisson distribution whose mean is the measured count.", "",
      format_line("3X A" + std::to_string(NAME_WIDTH) +
                      " '    measured        mean     std dev    16th pct    84th pct'"
                      " ' rel sd %' ' replicas'",
                  {pad("figure", NAME_WIDTH)})};
}

// Gives, for n = 1, "1 figure spreads over the replicas by more than 20 % of its mean". The caller
// supplies the noun and verb in both numbers.
std::string spreading(int n, const char* one, const char* many) {
  return format_line("A 1X A ' over the replicas by more than 20 % of ' A",
                     {std::to_string(n), std::string(n == 1 ? one : many),
                      std::string(n == 1 ? "its mean" : "their means")});
}

std::vector<std::string> warning_lines(const SpreadTable& t) {
  std::vector<std::string> out;
  std::vector<const SpreadRow*> unresolved;
  int wide = 0, wide_strains = 0;
  for (const SpreadRow& row : t.rows) {
    if (row.wide && row.figure.kind != FigureKind::STRAIN) ++wide;
    if (row.wide && row.figure.kind == FigureKind::STRAIN) ++wide_strains;
    // Only the ratio row is collected, so a reflection is named once although its breadths carry
    // the same flag.
    if (row.unresolved && row.figure.kind == FigureKind::RATIO) unresolved.push_back(&row);
  }
  // Either cause opens this part. An unresolved reflection can appear here with no wide figure at
  // all, and then the count line below is left out.
  if (wide > 0 || !unresolved.empty()) {
    out.push_back("");
    out.push_back(
        " ! The broadening is too small beside the instrument's for the marked figures to be "
        "trusted:");
    for (const SpreadRow* row : unresolved) {
      out.push_back(
          format_line("5X A12 ': its broadened integral breadth is only' F6.2 "
                      "' times the reference''s (less than 1.2).'",
                      {row->figure.reflection, row->figure.value}));
    }
    if (wide > 0)
      out.push_back("     " + spreading(wide, "figure spreads", "figures spread") + ".");
  }
  if (wide_strains > 0) {
    out.push_back("");
    out.push_back(" ~ " + spreading(wide_strains, "strain spreads", "strains spread") +
                  ": counting noise alone");
    out.push_back("   leaves " + std::string(wide_strains == 1 ? "it" : "them") + " uncertain.");
  }
  return out;
}

// Returns nothing, not even the blank line, when each replica completed.
std::vector<std::string> failure_lines(const SpreadTable& t) {
  int failed = 0;
  for (const auto& f : t.failures) failed += f.second;
  if (failed == 0) return {};
  std::vector<std::string> out = {
      "", format_line("1X A ' of ' A ' replicas did not complete; the replicas column counts "
                      "those that gave each figure.'",
                      {std::to_string(failed), std::to_string(t.runs)})};
  for (const auto& [text, count] : t.failures) {
    out.push_back(format_line("5X I6 ' ended with: ' A", {count, text}));
  }
  return out;
}

// The shortest decimal of the value as a float, the precision of every figure of a run.
std::string csv_number(bool present, double v) {
  // A missing number becomes an empty field, not 0, so the columns keep their places and a reader
  // can tell the two apart.
  char text[NUMBER_TEXT_ROOM];
  if (!present) return "";
  return {text, number_text(static_cast<float>(v), text)};
}

}  // namespace

Spread spread_of(const std::vector<double>& values) {
  std::vector<double> v;
  for (const double x : values) {
    // NaN from a failed replica or a missing figure drops out here, so n can differ from one
    // figure to the next.
    if (std::isfinite(x)) v.push_back(x);
  }
  Spread s;
  s.n = static_cast<int>(v.size());
  // Leaving now avoids a division by zero and the call of percentile on an empty list.
  if (v.empty()) return s;
  double sum = 0.0;
  for (const double x : v) sum += x;
  s.mean = sum / static_cast<double>(v.size());
  double squares = 0.0;
  for (const double x : v) squares += (x - s.mean) * (x - s.mean);
  // For 1, 2, 3 the squares sum to 2 and the deviation is sqrt(2 / 2) = 1. With one value it is
  // set to 0, which the tables show as blank because they ask for n of at least 2.
  s.sd = v.size() > 1 ? std::sqrt(squares / static_cast<double>(v.size() - 1)) : 0.0;
  // Sorted only after the sums, since the rounding of a floating-point sum depends on the order of
  // its terms. For 1, 2, 3 the percentiles come out as 1.32, 2 and 2.68.
  std::sort(v.begin(), v.end());
  s.p16 = percentile(v, 0.16);
  s.median = percentile(v, 0.5);
  s.p84 = percentile(v, 0.84);
  return s;
}

// Leaves `failures` and `subsets` empty for the caller to fill. `runs` counts failed replicas too,
// as they have rows of NaN.
SpreadTable spread_table(const std::vector<Figure>& measured,
                         const std::vector<std::vector<double>>& values, std::uint64_t seed) {
  SpreadTable t;
  t.runs = static_cast<int>(values.size());
  t.seed = seed;
  // Needs a pass of its own: figures_of puts the ratio after the breadths of its reflection, so
  // their rows could not be flagged in a single pass.
  std::vector<std::string> unresolved;
  for (const Figure& f : measured) {
    // Written as a negated >= so that a ratio that is NaN also counts as unresolved.
    if (f.kind == FigureKind::RATIO && !(f.value >= RESOLVED_RATIO)) {
      unresolved.push_back(f.reflection);
    }
  }
  for (std::size_t i = 0; i < measured.size(); ++i) {
    std::vector<double> column;
    column.reserve(values.size());
    // Not bounds-checked: each replica must hold as many values as there are measured figures.
    for (const std::vector<double>& replica : values) column.push_back(replica[i]);
    SpreadRow row{measured[i], spread_of(column)};
    row.wide = spread_wide(row.spread);
    // Judged on the measured ratio, not on the replicas. Cases and subsets have no label and so
    // stay unflagged.
    row.unresolved =
        !row.figure.reflection.empty() &&
        std::find(unresolved.begin(), unresolved.end(), row.figure.reflection) != unresolved.end();
    t.rows.push_back(std::move(row));
  }
  return t;
}

std::vector<std::string> table_lines(const SpreadTable& t) {
  std::vector<std::string> out = heading(t);
  for (const SpreadRow& row : t.rows) out.push_back(row_line(row));
  // Each part brings its own leading blank line, so an empty part leaves no gap.
  for (const std::vector<std::string>& part : {warning_lines(t), failure_lines(t)}) {
    out.insert(out.end(), part.begin(), part.end());
  }
  if (!t.subsets.empty()) {
    out.push_back("");
    out.push_back(" Warren-Averbach subsets:");
    for (const std::string& s : t.subsets) out.push_back("   " + s);
  }
  return out;
}

// Fields must follow the heading's order, 17 per row. The relative deviation is a fraction here:
// 0.24 where the text table shows 24.0.
std::vector<std::string> table_csv(const SpreadTable& t) {
  std::vector<std::string> out = {
      "figure,group,id,hkl,quantity,unit,measured,mean,median,std_dev,p16,p84,relative_std_dev,"
      "replicas,runs,mark,reason"};
  for (const SpreadRow& row : t.rows) {
    const Spread& s = row.spread;
    const Figure& f = row.figure;
    const char mark = mark_of(row);
    std::string line = csv_field(plain_name(f));
    // Only the texts taken from the figure go through csv_field; the others are numbers or fixed
    // words without commas.
    for (const std::string& field :
         {csv_field(f.group), csv_field(f.id), csv_field(f.hkl), csv_field(f.quantity),
          std::string(unit_of(f.kind)), csv_number(true, f.value), csv_number(s.n >= 1, s.mean),
          csv_number(s.n >= 1, s.median), csv_number(s.n >= 2, s.sd), csv_number(s.n >= 1, s.p16),
          csv_number(s.n >= 1, s.p84), csv_number(s.n >= 2 && s.mean != 0.0, relative_sd(s)),
          std::to_string(s.n), std::to_string(t.runs),
          std::string(mark == ' ' ? "" : std::string(1, mark)), reason_of(row)}) {
      line += "," + field;
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace granul
