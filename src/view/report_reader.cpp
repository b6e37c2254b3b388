// Reading the report's result lines by their layouts: each line is walked field by field as
// its layout was written, and a field of asterisks (a number too wide to print) reads as null.
#include "view/report_reader.h"

#include <cmath>
#include <optional>

#include "platform/errors.h"
#include "platform/fixed_format.h"
#include "results/results_json.h"

namespace granul {

using json = nlohmann::ordered_json;

namespace {

// Rebuilds a run's results as JSON from its printed report, then adds what the plot-data blocks
// hold. results_from_report walks the lines up to the first plot page and offers each to the
// readers for rows, paragraphs, cases and subsets, which return nothing when the opening text is
// not theirs. The completion steps then match plots to the records by label, title or position, so
// they must run after the walk. A value whose line or text is not found stays null.
constexpr float DEG_PER_RAD = 57.29578f;
constexpr float COLUMN_STEP = 10.0f;       // angstroms between column lengths of A(L)
constexpr double STRAIN_SHOWN_MAX = 0.01;  // the strain plot shows larger strains as this

const std::string PLOT_PAGE = "1DATA FROM FILES: ";
const std::string WARNING = " WARNING - ";
const std::string WA_HEADING = " ******** WARREN-AVERBACH RESULT *********************";

// compare shortens its range to the text's length, so a line shorter than the prefix is just
// unequal.
bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string trimmed(const std::string& text) {
  // A text of blanks alone has no first character, and substr would throw on npos, so it returns
  // early.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// One report line walked under its layout.
class LineFields {
 public:
  // Padding to at least 200 columns lets fields be read past the end of a short line as blanks.
  // line_ is declared before reader_ because members are initialised in that order and the reader
  // is built from the padded line.
  LineFields(const std::string& line, const std::string& source, int number)
      : line_(pad(line, std::max<std::size_t>(line.size(), 200))), reader_(line_, source, number) {}

  // The literal text of the layout at the current column; false when the line differs.
  bool text(const std::string& t) {
    // Columns count from 1, string positions from 0. The reader moves on only after a match, so a
    // failed test leaves the column where it was.
    const std::size_t at = static_cast<std::size_t>(reader_.column() - 1);
    if (line_.compare(at, t.size(), t) != 0) return false;
    reader_.X(static_cast<int>(t.size()));
    return true;
  }
  void X(int n) { reader_.X(n); }
  std::string A(int w) { return reader_.A(w); }
  json F(int w, int d, const char* field) {
    // stars() steps over the field when it finds an asterisk, so the next field starts at the
    // right column whether this one was a number or not.
    if (stars(w)) return nullptr;
    return json_number(reader_.F(w, d, field));
  }
  json I(int w, const char* field) {
    if (stars(w)) return nullptr;
    return reader_.I(w, field);
  }

 private:
  bool stars(int w) {
    const std::size_t at = static_cast<std::size_t>(reader_.column() - 1);
    if (line_.substr(at, static_cast<std::size_t>(w)).find('*') == std::string::npos) return false;
    reader_.X(w);
    return true;
  }
  std::string line_;
  FieldReader reader_;
};

// The report's lines up to its plot pages, read in order.
struct Lines {
  // Both are references, so the report and the source name must outlive this object.
  const std::vector<std::string>& all;
  const std::string& source;
  // Index of the first plot page, or the report's length when there is none.
  std::size_t end;
  std::size_t i = 0;
  bool more() const { return i < end; }
  const std::string& line(std::size_t k) const {
    static const std::string none;
    // Readers look ahead with k + n. Past the end they get an empty line, which matches none of
    // their opening texts, so a block cut short gives nulls and the plot pages are never taken for
    // results.
    return k < end ? all[k] : none;
  }
  LineFields fields(std::size_t k) const {
    return LineFields(line(k), source, static_cast<int>(k) + 1);
  }
};

// All keys are set at the start because ordered_json keeps the order of insertion. Later
// assignments replace values in place, so table rows and paragraphs give records with the same
// keys in the same order.
json empty_reflection(const std::string& label) {
  json r = {{"label", label}, {"hkl", hkl_of(label)}};
  for (const char* key : {"centroid_two_theta", "relative_area", "integral_breadth", "fwhm",
                          "span_over_sum", "integral_breadth_cos", "fwhm_cos", "span_over_sum_cos",
                          "second_moment", "one_over_d", "sin_theta_over_lambda",
                          "cos_theta_over_lambda", "ncoef", "damp", "power", "coefficients"}) {
    r[key] = nullptr;
  }
  return r;
}

// "1X A12 1X ' UNF' F6.2 F9.2 2X F6.3 6( 3X F6.3 ) I6 2F7.4"
std::optional<json> unf_row(const Lines& L, std::size_t k) {
  LineFields f = L.fields(k);
  f.X(1);
  // The label is read before the line is known to be a row, since the mark " UNF" stands after it
  // in columns 15 to 18. On other lines it is thrown away.
  const std::string label = f.A(12);
  f.X(1);
  if (!f.text(" UNF")) return std::nullopt;
  json r = empty_reflection(label);
  r["centroid_two_theta"] = f.F(6, 2, "2THETA");
  r["relative_area"] = f.F(9, 2, "REL AREA");
  f.X(2);
  r["integral_breadth"] = f.F(6, 3, "INT-BRED");
  for (const char* key : {"fwhm", "span_over_sum", "integral_breadth_cos", "fwhm_cos",
                          "span_over_sum_cos", "second_moment"}) {
    // The three blanks come before each of the six fields, as in the repeated group of the layout.
    // The order of the keys is the order of the printed columns.
    f.X(3);
    r[key] = f.F(6, 3, key);
  }
  r["ncoef"] = f.I(6, "NCOEF");
  r["damp"] = f.F(7, 4, "DAMP");
  r["power"] = f.F(7, 4, "POWER");
  return r;
}

json degrees(const json& radians) {
  // A missing angle stays null. Otherwise 0.01 radians becomes about 0.573 degrees.
  if (radians.is_null()) return nullptr;
  return json_number(radians.get<float>() * DEG_PER_RAD);
}

// The detailed paragraph that replaces the row under the voluminous listing.
std::optional<json> paragraph(const Lines& L, std::size_t k) {
  LineFields head = L.fields(k);
  if (!head.text(" UNFOLDED PEAK FOR THE ")) return std::nullopt;
  json r = empty_reflection(head.A(12));
  // Each value is read from its own line, starting at the first column, so a line with different
  // text costs that one value and not the rest.
  const auto value = [&](std::size_t line, const char* text, int w, int d, const char* field) {
    LineFields f = L.fields(line);
    return f.text(text) ? f.F(w, d, field) : json(nullptr);
  };
  r["one_over_d"] = value(k + 1, " 1/D OF CENTROID IS ", 8, 5, "1/D");
  r["cos_theta_over_lambda"] = value(k + 2, " COSINE THETA OVER LAMBDA IS ", 8, 5, "COS/LAMBDA");
  // The paragraph's widths and area are converted so that they have the same unit as those of the
  // table rows. Line k + 3 is not read.
  r["relative_area"] = degrees(value(k + 4, " AREA UNDER PEAK IS ", 10, 5, "AREA"));
  r["integral_breadth"] =
      degrees(value(k + 5, " \"INTEGRAL BREADTH\" IS ", 10, 5, "INTEGRAL BREADTH"));
  r["fwhm"] = degrees(value(k + 6, " FULL WIDTH AT HALF MAXIMUM IS ", 10, 5, "FWHM"));
  r["span_over_sum"] = degrees(value(k + 7, " SUM OF FCOEF/(NO. OF FCOEF) IS ", 12, 5, "SUM"));
  // By Bragg's law sin(theta)/lambda is half of 1/d: a 1/d of 0.49334 gives 0.24667.
  if (!r["one_over_d"].is_null()) {
    r["sin_theta_over_lambda"] = json_number(r["one_over_d"].get<float>() * 0.5f);
  }
  return r;
}

// " CASE " I2 2X A25 / " PARAMETER <D(A)> =" F12.1 / " PARAMETER EPSILON =" E12.5
std::optional<json> case_block(const Lines& L, std::size_t k) {
  LineFields f = L.fields(k);
  if (!f.text(" CASE ")) return std::nullopt;
  json c;
  c["case"] = f.I(2, "CASE");
  f.X(2);
  c["title"] = trimmed(f.A(25));
  // The size and epsilon are on the two lines after the title, each checked by its own text. k is
  // not moved, so the main walk goes over these lines again and finds no opening text in them.
  LineFields size = L.fields(k + 1);
  LineFields eps = L.fields(k + 2);
  c["size"] = size.text(" PARAMETER <D(A)> =") ? size.F(12, 1, "<D>") : json(nullptr);
  c["epsilon"] = eps.text(" PARAMETER EPSILON =") ? eps.F(12, 5, "EPSILON") : json(nullptr);
  // These two are not read from the case's lines; case_lines() takes them from the case's plot.
  c["slope"] = nullptr;
  c["intercept"] = nullptr;
  return c;
}

// A negative `d` asks for an integer field of width `w`; otherwise `d` is the number of decimals.
// A line with other text gives null.
json field_after(const Lines& L, std::size_t k, const char* text, int w, int d, const char* field) {
  LineFields f = L.fields(k);
  if (!f.text(text)) return nullptr;
  return d < 0 ? f.I(w, field) : f.F(w, d, field);
}

// The A(L) table of the voluminous listing, "1X 12(I3 F7.4)", NSTOK pairs.
void al_table(const Lines& L, std::size_t& k, int NSTOK, json& s) {
  json A = json::array();
  // Stops at NSTOK values or at the end of the lines, whichever comes first. With NSTOK 30 it
  // reads three lines of 12, 12 and 6 values and leaves `k` on the line after them.
  while (static_cast<int>(A.size()) < NSTOK && k < L.end) {
    LineFields f = L.fields(k);
    f.X(1);
    for (int pair = 0; pair < 12 && static_cast<int>(A.size()) < NSTOK; ++pair) {
      // The printed index is skipped, as a value's place in the array already gives it.
      f.X(3);
      A.push_back(f.F(7, 4, "A(L)"));
    }
    ++k;
  }
  s["A"] = A;
}

// This part of the listing is optional: when its first line is absent, `k` and the nulls in `s`
// stay as they were.
void voluminous(const Lines& L, std::size_t& k, int NSTOK, json& s) {
  LineFields f = L.fields(k);
  if (!f.text("0 INTERCEPT ON A AXIS ")) return;
  s["intercept"] = f.F(7, 3, "INTERCEPT ON A AXIS");
  f.text(" INTERCEPT ON L AXIS ");
  // The intercept on the L axis is stepped over, not kept, to reach the slope on the same line.
  f.X(7);
  f.text(" SLOPE OF L-S LINE ");
  s["slope"] = f.F(8, 4, "SLOPE");
  k += 1;
  // The increment steps over the table's heading, so al_table starts on the first line of values.
  if (trimmed(L.line(k)) == "A(L) COEFFICIENTS") al_table(L, ++k, NSTOK, s);
}

// `k` is changed only when the heading matches, and then ends on the first line after the block.
// The caller depends on this to go on from there.
std::optional<json> wa_block(const Lines& L, std::size_t& k) {
  if (L.line(k) != WA_HEADING) return std::nullopt;
  json s;
  // Fields that are not printed, or whose line differs, keep these nulls. L and strain are filled
  // later by subset_tables().
  for (const char* key : {"subset", "effective_size", "fit_from", "fit_to", "slope", "intercept",
                          "average_strain", "average_from", "average_to", "strain_50", "strain_100",
                          "strain_200", "column_length_step", "L", "A", "strain"}) {
    s[key] = nullptr;
  }
  s["members"] = json::array();
  s["effective_size"] = field_after(L, k + 1, " ***EFFECTIVE CRYSTALLITE SIZE ", 11, 1, "SIZE");
  LineFields range = L.fields(k + 2);
  if (range.text(" ***USING POINTS ")) {
    s["fit_from"] = range.I(3, "FROM");
    range.text(" TO ");
    s["fit_to"] = range.I(3, "TO");
  }
  s["average_strain"] =
      field_after(L, k + 3, " ***AVERAGE STRAIN VALUE IN SIZE RANGE ", 12, 4, "STRAIN");
  LineFields interval = L.fields(k + 4);
  if (interval.text(" ***FROM INTERVAL ")) {
    s["average_from"] = interval.I(3, "FROM");
    interval.text(" TO ");
    s["average_to"] = interval.I(3, "TO");
    interval.text(", STEP LENGTH ");
    s["column_length_step"] = interval.F(5, 1, "STEP LENGTH");
  }
  s["strain_50"] = field_after(L, k + 5, " ***STRAIN AT L =  50 ANG ", 12, 4, "STRAIN");
  s["strain_100"] = field_after(L, k + 6, " ***STRAIN AT L = 100 ANG ", 12, 4, "STRAIN");
  s["strain_200"] = field_after(L, k + 7, " ***STRAIN AT L = 200 ANG ", 12, 4, "STRAIN");
  const json NSTOK = field_after(L, k + 8, " NUMBER OF COEFFICIENTS = ", 4, -1, "NSTOK");
  // The ten lines are the heading, the eight lines of values read above and the line that opens
  // the list.
  k += 10;  // the member lines follow " ***OF REFLECTIONS...."
  // A member is a line with two leading blanks and at most 12 characters of text. The first line
  // that does not fit ends the list, so the count need not be known.
  while (k < L.end && L.line(k).size() > 2 && starts_with(L.line(k), "  ") &&
         trimmed(L.line(k)).size() <= 12) {
    s["members"].push_back(pad(L.line(k).substr(2), 12));
    ++k;
  }
  if (NSTOK.is_number()) {
    voluminous(L, k, NSTOK.get<int>(), s);
    // Kept only as a note for subset_tables(), which needs the number of coefficients and erases
    // the key when done.
    s["nstok"] = NSTOK;
  }
  return s;
}

// ---- completion from the plot-data blocks ----

std::vector<const PlotBlock*> blocks_of(const std::vector<PlotBlock>& blocks, PlotKind kind) {
  // The pointers lead into `blocks`, which must outlive them. File order is kept, since callers
  // pair plots with records by position.
  std::vector<const PlotBlock*> found;
  for (const PlotBlock& b : blocks) {
    if (kind_of(b) == kind) found.push_back(&b);
  }
  return found;
}

json numbers_of(const std::vector<PlotPoint>& points) {
  json a = json::array();
  for (const PlotPoint& p : points) a.push_back(json_number(static_cast<float>(p.y)));
  return a;
}

// The label in a raw or unfolded plot's horizontal axis: the 12 characters after the "(".
std::string label_in(const PlotBlock& b) {
  // The result is padded to 12 columns to equal the labels read from the report, which keep their
  // blanks. Without a bracket it is empty, which callers take as no label.
  const std::size_t open = b.xlab.find('(');
  return open == std::string::npos ? "" : pad(b.xlab.substr(open + 1), 12);
}

// Coefficients from the Stokes plots: each belongs to the reflection of the raw plot before it
// or, without raw plots, of the unfolded plot after it.
void coefficients(json& reflections, const std::vector<PlotBlock>& blocks) {
  std::string current;
  const PlotBlock* pending = nullptr;
  const auto give = [&](const std::string& label, const PlotBlock& b) {
    // The first record with this label and no coefficients takes them. When a label occurs twice,
    // the second plot therefore goes to the second record.
    for (json& r : reflections) {
      if (r["label"] == label && r["coefficients"].is_null()) {
        r["coefficients"] = numbers_of(b.f1);
        if (r["ncoef"].is_null()) r["ncoef"] = b.f1.size();
        return;
      }
    }
  };
  for (const PlotBlock& b : blocks) {
    const PlotKind kind = kind_of(b);
    if (kind == PlotKind::RawProfile) current = label_in(b);
    if (kind == PlotKind::StokesCoefficients) {
      // A raw plot has already named the reflection, so the coefficients can be given at once.
      // Otherwise the block waits for the unfolded plot that names it.
      if (!current.empty())
        give(current, b);
      else
        pending = &b;
    }
    if (kind == PlotKind::UnfoldedProfile) {
      if (pending) give(label_in(b), *pending);
      // An unfolded plot ends its reflection. Both states are cleared so that the next one does
      // not inherit a label or a waiting block.
      pending = nullptr;
      current.clear();
    }
  }
}

// A straight line's slope and intercept from its two end points.
void line_of(const PlotBlock& b, json& item) {
  // A fitted line is drawn by exactly two points; anything else leaves the item as it is. The
  // first point's y is taken as the intercept, which supposes x = 0 there. From (0, 0.002) to
  // (0.5, 0.004) the slope is 0.004.
  if (b.f2.size() != 2) return;
  const PlotPoint p = b.f2[0], q = b.f2[1];
  item["intercept"] = json_number(static_cast<float>(p.y));
  // Two points at the same x have no slope, and the division is avoided.
  if (q.x != p.x) item["slope"] = json_number(static_cast<float>((q.y - p.y) / (q.x - p.x)));
}

void case_lines(json& cases, const std::vector<PlotBlock>& blocks) {
  const std::vector<const PlotBlock*> plots = blocks_of(blocks, PlotKind::BreadthCase);
  // Plots and cases are paired by position, which means nothing unless there are equally many. The
  // title must agree as well before a line is taken.
  if (plots.size() != cases.size()) return;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (trimmed(plots[i]->title) == cases[i]["title"]) line_of(*plots[i], cases[i]);
  }
}

void subset_tables(json& subsets, const std::vector<PlotBlock>& blocks) {
  const std::vector<const PlotBlock*> sizes = blocks_of(blocks, PlotKind::Size);
  const std::vector<const PlotBlock*> strains = blocks_of(blocks, PlotKind::Strain);
  for (std::size_t i = 0; i < subsets.size(); ++i) {
    json& s = subsets[i];
    const int NSTOK = s.value("nstok", 0);
    json L = json::array();
    // Column lengths run from 0 in steps of 10 angstroms: NSTOK 4 gives 0, 10, 20, 30.
    for (int n = 0; n < NSTOK; ++n) L.push_back(n * static_cast<int>(COLUMN_STEP));
    s["L"] = L;
    // As with the cases, position pairs a plot with its subset only when the counts agree.
    // Coefficients are taken from the plot only if the listing gave none and their number is
    // NSTOK.
    if (sizes.size() == subsets.size()) {
      if (s["slope"].is_null()) line_of(*sizes[i], s);
      if (s["A"].is_null() && static_cast<int>(sizes[i]->f1.size()) == NSTOK) {
        s["A"] = numbers_of(sizes[i]->f1);
      }
    }
    if (strains.size() == subsets.size()) {
      // Column lengths with a positive strain, strains above the plot's top shown at it.
      json strain(NSTOK, nullptr);
      // The strain at zero length is set to zero here; other lengths stay null unless the plot has
      // a point for them.
      if (NSTOK > 0) strain[0] = 0.0;
      for (const PlotPoint& p : strains[i]->f1) {
        // A point's place follows from its length, not from its order, because some lengths have
        // no point: x = 30 goes to index 3. A strain drawn at the plot's top of 0.01 may be larger
        // in truth, so it stays null.
        const long n = std::lround(p.x / COLUMN_STEP);
        if (n >= 0 && n < NSTOK && p.y < STRAIN_SHOWN_MAX) {
          strain[static_cast<std::size_t>(n)] = json_number(static_cast<float>(p.y));
        }
      }
      s["strain"] = strain;
    }
    // The count was a working value and does not belong in the finished record.
    s.erase("nstok");
  }
}

std::size_t plot_pages_start(const std::vector<std::string>& report) {
  for (std::size_t k = 0; k < report.size(); ++k) {
    if (starts_with(report[k], PLOT_PAGE)) return k;
  }
  // Without plot pages the whole report is walked.
  return report.size();
}

// The line after the one equal to `text`, as a trimmed field.
std::string after(const std::vector<std::string>& report, const std::string& text) {
  // The last line is not tested, having no line after it. The first match wins, and an absent text
  // gives an empty string.
  for (std::size_t k = 0; k + 1 < report.size(); ++k) {
    if (trimmed(report[k]) == text) return trimmed(report[k + 1]);
  }
  return "";
}

}  // namespace

ReportHeading read_heading(const std::vector<std::string>& report) {
  ReportHeading h;
  h.broadened_file =
      after(report, "Program GRANUL to determine crystallite size from broadened data on");
  h.reference_file = after(report, "and reference data on");
  const std::size_t end = plot_pages_start(report);
  for (std::size_t k = 0; k < end; ++k) {
    const std::string& line = report[k];
    if (starts_with(line, " Run.... ")) h.stamp = trimmed(line.substr(9));
    // Both files have the same three lines, apart from the unit number, so one loop fills either
    // pair of fields. The title keeps its blanks, while the date is trimmed.
    for (const auto& [unit, title, date] :
         {std::tuple{"  10", &h.reference_title, &h.reference_date},
          std::tuple{"  11", &h.broadened_title, &h.broadened_date}}) {
      if (line == std::string(" INPUT FILE ON FORTRAN LOGICAL UNIT") + unit && k + 2 < end) {
        if (starts_with(report[k + 1], " TITLED...")) *title = report[k + 1].substr(10);
        if (starts_with(report[k + 2], " DATED ")) *date = trimmed(report[k + 2].substr(7));
      }
    }
  }
  // This search covers the whole report, since the closing line stands after the plot pages,
  // beyond `end`.
  for (const std::string& line : report) {
    if (trimmed(line) == "RUN COMPLETED") h.completed = true;
  }
  return h;
}

json results_from_report(const std::vector<std::string>& report, const std::string& source,
                         const std::vector<PlotBlock>& blocks, const std::string& name) {
  const ReportHeading h = read_heading(report);
  const auto short_title = [](const std::string& t) { return trimmed(pad(t, 6)); };
  json doc = {{"program", "GRANUL"},
              {"format", RESULTS_FORMAT},
              {"source", "report"},
              {"run",
               {{"name", name},
                {"reference_file", h.reference_file},
                {"broadened_file", h.broadened_file},
                {"reference_short_title", short_title(h.reference_title)},
                {"broadened_short_title", short_title(h.broadened_title)}}},
              {"reflections", json::array()},
              {"cases", json::array()},
              {"subsets", json::array()}};
  Lines L{report, source, plot_pages_start(report)};
  for (std::size_t k = 0; k < L.end; ++k) {
    // A warning is never a result, though its text may fall on a row's literal columns
    // (" WARNING - THE UNFOLDED PROFILE OF" holds " UNF" where the breadth table's rows do).
    if (starts_with(L.line(k), WARNING)) continue;
    // A line goes to the first reader that accepts it, so it yields at most one record. Records
    // keep the order of the report, which the pairing with plots by position needs.
    if (auto r = unf_row(L, k)) {
      doc["reflections"].push_back(*r);
    } else if (auto p = paragraph(L, k)) {
      doc["reflections"].push_back(*p);
    } else if (auto c = case_block(L, k)) {
      doc["cases"].push_back(*c);
    } else if (auto s = wa_block(L, k)) {
      doc["subsets"].push_back(*s);
      // The loop's own increment then lands on that line, so a heading that follows directly is
      // not missed.
      --k;  // wa_block left k on the first line after the block
    }
  }
  // The three lists must be complete by now: labels are looked up in them and their sizes are
  // compared with the numbers of plots.
  coefficients(doc["reflections"], blocks);
  case_lines(doc["cases"], blocks);
  subset_tables(doc["subsets"], blocks);
  return doc;
}

}  // namespace granul
