// The results files written as text directly: a small pretty-printer that lays out JSON as the
// serializer does with an indent of two, and the CSV rows beside it, each number converted once.
#include "results/results_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>

#include "results/csv_field.h"
#include "results/results_json.h"

namespace granul {

namespace {

constexpr float DEG_PER_RAD = 57.29578f;  // as the report converts breadths
constexpr int COLUMN_LENGTH_STEP = 10;    // angstroms between column lengths of A(L)
// Room made at the start, enough for the usual number texts and rows.
constexpr std::size_t JSON_BYTES_PER_VALUE = 32, CSV_BYTES_PER_VALUE = 64;

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

char* put(char* p, std::string_view piece) {
  std::memcpy(p, piece.data(), piece.size());
  return p + piece.size();
}

// Objects and arrays laid out one member per line, two blanks per level; empty ones as {} or [].
class JsonLayout {
 public:
  explicit JsonLayout(Text& out) : out_(out) {}
  void open(char bracket) {
    out_ += bracket;
    empty_[++depth_] = true;  // the results nest four levels deep at most
  }
  void close(char bracket) {
    const bool empty = empty_[depth_--];
    if (!empty) {
      out_ += '\n';
      indent();
    }
    out_ += bracket;
  }
  // The next member of an object, up to its value.
  void key(std::string_view name) {
    next();
    out_ += '"';
    out_ += name;
    out_ += "\": ";
  }
  // The next element of an array, up to its value.
  void element() { next(); }
  Text& text() { return out_; }

 private:
  // ",\n" or "\n" and the indentation, in one piece.
  void next() {
    const std::size_t comma = empty_[depth_] ? 1 : 0;
    empty_[depth_] = false;
    out_ += {COMMA_AND_INDENT + comma, 2 + 2 * static_cast<std::size_t>(depth_) - comma};
  }
  void indent() { out_ += {COMMA_AND_INDENT + 2, 2 * static_cast<std::size_t>(depth_)}; }

  static constexpr int MAX_DEPTH = 7;
  static constexpr char COMMA_AND_INDENT[] = ",\n              ";
  static_assert(sizeof COMMA_AND_INDENT == 3 + 2 * MAX_DEPTH);

  Text& out_;
  bool empty_[MAX_DEPTH + 1] = {};
  int depth_ = 0;
};

// Rows of one item (one reflection, case or subset): "group,id," then the row's own fields.
class CsvRows {
 public:
  CsvRows(Text& out, std::string_view group, std::string_view id, std::string_view warnings)
      : out_(out) {
    append_csv_field(prefix_, group);
    prefix_ += ',';
    append_csv_field(prefix_, id);
    prefix_ += ',';
    tail_ += ',';
    append_csv_field(tail_, warnings);
    tail_ += '\n';
  }
  // A row of a table: "group,id,quantity," is the same for every one, a number needs no quotes
  // and has neither unit nor text.
  void table_row(std::string_view group_id_quantity, std::string_view index,
                 std::string_view number) {
    char* p = out_.room(group_id_quantity.size() + index.size() + number.size() + tail_.size() + 3);
    p = put(put(p, group_id_quantity), index);
    *p++ = ',';
    p = put(p, number);
    p = put(p, ",,");
    out_.advance(put(p, tail_));
  }
  std::string prefix_with(std::string_view quantity) const {
    std::string p = prefix_;
    p += quantity;
    p += ',';
    return p;
  }
  // A number (or nothing) in the value column with its unit, or a text in the text column, so
  // that each column holds one type.
  void row(std::string_view quantity, std::string_view index, std::string_view number,
           std::string_view unit, std::string_view text = {}) {
    out_ += prefix_;
    out_ += quantity;
    out_ += ',';
    out_ += index;
    out_ += ',';
    out_ += number;
    out_ += ',';
    out_ += unit;
    out_ += ',';
    append_csv_field(out_, text);
    out_ += tail_;
  }

 private:
  Text& out_;
  std::string prefix_;
  std::string tail_;  // the warnings column and the line end
};

// A number's text in place; empty when it is not finite (null in the JSON).
struct NumberText {
  explicit NumberText(float v) : size(static_cast<std::size_t>(number_text(v, text) - text)) {}
  std::string_view view() const { return {text, size}; }
  std::string_view json() const { return size == 0 ? std::string_view("null") : view(); }
  char text[NUMBER_TEXT_ROOM];
  std::size_t size;
};

struct IntText {
  explicit IntText(int v)
      : size(static_cast<std::size_t>(std::to_chars(text, text + sizeof text, v).ptr - text)) {}
  std::string_view view() const { return {text, size}; }
  char text[16];
  std::size_t size;
};

// The members of one item: each scalar goes to the JSON object and to a CSV row of its own.
struct ItemWriter {
  JsonLayout& json;
  CsvRows csv;

  void number(std::string_view key, float v, std::string_view unit = {}) {
    const NumberText t(v);
    json.key(key);
    json.text() += t.json();
    csv.row(key, {}, t.view(), unit);
  }
  void integer(std::string_view key, int v) {
    const IntText t(v);
    json.key(key);
    json.text() += t.view();
    csv.row(key, {}, t.view(), {});
  }
  void text(std::string_view key, std::string_view v) {
    json.key(key);
    json.text() += json_string(v);
    csv.row(key, {}, {}, {}, v);
  }
};

// A JSON array of numbers, and its CSV rows under `quantity` with indices from `index_of`.
template <typename IndexOf>
void number_table(JsonLayout& json, CsvRows& csv, std::string_view quantity,
                  const std::vector<float>& values, IndexOf index_of) {
  const std::string row_start = csv.prefix_with(quantity);
  json.open('[');
  for (std::size_t n = 0; n < values.size(); ++n) {
    // The number goes straight into the JSON, and from there into the table.
    json.element();
    Text& out = json.text();
    char* const start = out.room(NUMBER_TEXT_ROOM);
    char* const end = number_text(values[n], start);
    csv.table_row(row_start, index_of(n).view(), {start, static_cast<std::size_t>(end - start)});
    out.advance(end == start ? put(start, "null") : end);
  }
  json.close(']');
}

struct Hkl {
  bool found = false;
  int h = 0, k = 0, l = 0;
};

Hkl hkl_in(const std::string& label) {
  const nlohmann::ordered_json hkl = hkl_of(label);
  if (!hkl.is_array()) return {};
  return {true, hkl[0].get<int>(), hkl[1].get<int>(), hkl[2].get<int>()};
}

// A label as its three indices with single blanks ("1 0 0"), else as it stands, trimmed.
std::string label_id(const std::string& label, const Hkl& hkl) {
  if (!hkl.found) return std::string(trimmed(label));
  return std::to_string(hkl.h) + " " + std::to_string(hkl.k) + " " + std::to_string(hkl.l);
}

// The warnings of one place as a JSON array of {code, text}, and their codes (with any flags)
// for the warnings column of the place's rows.
void warnings_member(JsonLayout& json, const std::vector<const RunWarning*>& warnings) {
  json.key("warnings");
  json.open('[');
  for (const RunWarning* w : warnings) {
    json.element();
    json.open('{');
    json.key("code");
    json.text() += json_string(w->code);
    json.key("text");
    json.text() += json_string(w->text);
    json.close('}');
  }
  json.close(']');
}

void flags_member(JsonLayout& json, const std::vector<std::string>& flags) {
  json.key("flags");
  json.open('[');
  for (const std::string& f : flags) {
    json.element();
    json.text() += json_string(f);
  }
  json.close(']');
}

std::string warning_codes(const std::vector<const RunWarning*>& warnings,
                          const std::vector<std::string>& flags = {}) {
  std::string codes;
  for (const RunWarning* w : warnings) append_code(codes, w->code);
  for (const std::string& f : flags) append_code(codes, f);
  return codes;
}

void run_part(JsonLayout& json, Text& csv, const RunState& rs) {
  const auto warnings = warnings_at(rs.results, {WarningScope::RUN, 0});
  ItemWriter w{json, CsvRows(csv, "run", "", warning_codes(warnings))};
  json.key("run");
  json.open('{');
  w.text("name", run_name(rs));
  w.text("reference_file", trimmed(rs.FILNAM.FNREF));
  w.text("broadened_file", trimmed(rs.FILNAM.FNBRD));
  w.text("reference_short_title", trimmed(rs.CINPT.TTLREF));
  w.text("broadened_short_title", trimmed(rs.CINPT.TTLBRD));
  const RunIdentity& id = rs.results.identity;
  w.text("stamp", id.stamp);
  // The file list is an array, which the CSV leaves out as it leaves out every array of the run.
  json.key("input_files");
  json.open('[');
  for (const std::string& file : id.input_files) {
    json.element();
    json.text() += json_string(file);
  }
  json.close(']');
  w.text("input_digest", id.input_digest);
  json.close('}');
}

void hkl_member(ItemWriter& w, const Hkl& hkl) {
  JsonLayout& json = w.json;
  json.key("hkl");
  if (!hkl.found) {
    json.text() += "null";
    w.csv.row("hkl", {}, {}, {});  // a null is a scalar: a row with no value
    return;
  }
  json.open('[');
  for (const int i : {hkl.h, hkl.k, hkl.l}) {
    json.element();
    json.text() += IntText(i).view();
  }
  json.close(']');
}

void reflection_part(JsonLayout& json, Text& csv, const ReflectionResult& r,
                     const RunResults& results) {
  const float D = DEG_PER_RAD;
  const Hkl hkl = hkl_in(r.label);
  const auto warnings = warnings_at(results, {WarningScope::REFLECTION, r.IREF});
  ItemWriter w{json, CsvRows(csv, "reflection", label_id(r.label, hkl), warning_codes(warnings))};
  json.element();
  json.open('{');
  w.text("label", r.label);
  hkl_member(w, hkl);
  // Products in the order of the breadth table's "UNF" row, so they print as it does.
  w.number("centroid_two_theta", r.two_theta, "deg");
  w.number("relative_area", r.AREA * D);
  w.number("integral_breadth", r.BINTU * D, "deg");
  w.number("fwhm", r.FWHMU * D, "deg");
  w.number("span_over_sum", r.SPSMU * D, "deg");
  w.number("integral_breadth_cos", r.CTHL * r.BINTU * D, "deg/A");
  w.number("fwhm_cos", r.CTHL * r.FWHMU * D, "deg/A");
  w.number("span_over_sum_cos", r.CTHL * r.SPSMU * D, "deg/A");
  w.number("second_moment", r.SMOMU * D, "deg");
  w.number("one_over_d", r.SCEN, "1/A");
  w.number("sin_theta_over_lambda", r.STHL, "1/A");
  w.number("cos_theta_over_lambda", r.CTHL, "1/A");
  w.integer("ncoef", r.NCOEF);
  w.number("damp", r.DAMP);
  w.number("power", r.EXPON);
  json.key("coefficients");
  // The coefficients are indexed by their harmonic number, which is their position.
  number_table(json, w.csv, "coefficient", r.FCOEF,
               [](std::size_t n) { return IntText(static_cast<int>(n)); });
  warnings_member(json, warnings);
  json.close('}');
}

void case_part(JsonLayout& json, Text& csv, const CaseResult& c, const RunResults& results) {
  const auto warnings = warnings_at(results, {WarningScope::CASE, c.K});
  ItemWriter w{json, CsvRows(csv, "case", IntText(c.K).view(), warning_codes(warnings, c.flags))};
  json.element();
  json.open('{');
  w.integer("case", c.K);
  w.text("title", trimmed(c.title));
  w.number("size", c.D, "A");
  w.number("epsilon", c.EPS);
  w.number("slope", c.SLOPE);
  w.number("intercept", c.B);
  flags_member(json, c.flags);
  warnings_member(json, warnings);
  json.close('}');
}

// The members' rows come after the subset's scalars in the CSV, and before them in the JSON.
void members_part(JsonLayout& json, Text& member_rows, std::string_view id,
                  std::string_view warnings, const std::vector<std::string>& members) {
  CsvRows csv(member_rows, "subset", id, warnings);
  json.key("members");
  json.open('[');
  int m = 0;
  for (const std::string& label : members) {
    json.element();
    json.text() += json_string(label);
    csv.row("member", IntText(++m).view(), {}, {}, reflection_id(label));
  }
  json.close(']');
}

void subset_part(JsonLayout& json, Text& csv, const SubsetResult& s, int number,
                 const RunResults& results) {
  const IntText id(number);
  const auto warnings = warnings_at(results, {WarningScope::SUBSET, s.ISET});
  const std::string codes = warning_codes(warnings, s.flags);
  ItemWriter w{json, CsvRows(csv, "subset", id.view(), codes)};
  json.element();
  json.open('{');
  w.integer("subset", s.ISET);
  Text member_rows;
  members_part(json, member_rows, id.view(), codes, s.members);
  w.number("effective_size", s.DSIZE, "A");
  w.integer("fit_from", s.IS);
  w.integer("fit_to", s.IE);
  w.number("slope", s.SLOPE);
  w.number("intercept", s.B);
  w.number("average_strain", s.average_strain);
  w.integer("average_from", 2);
  w.integer("average_to", s.IT);
  w.number("strain_50", s.strain50);
  w.number("strain_100", s.strain100);
  w.number("strain_200", s.strain200);
  w.number("column_length_step", static_cast<float>(COLUMN_LENGTH_STEP), "A");
  csv += member_rows.view();
  json.key("L");
  json.open('[');
  for (std::size_t n = 0; n < s.AL.size(); ++n) {
    json.element();
    json.text() += IntText(static_cast<int>(n) * COLUMN_LENGTH_STEP).view();
  }
  json.close(']');
  // Both tables are indexed by the column lengths L, or by position past the end of L.
  const auto length_of = [&](std::size_t n) {
    return IntText(n < s.AL.size() ? static_cast<int>(n) * COLUMN_LENGTH_STEP
                                   : static_cast<int>(n));
  };
  json.key("A");
  number_table(json, w.csv, "A", s.AL, length_of);
  json.key("strain");
  number_table(json, w.csv, "strain", s.EPSL, length_of);
  flags_member(json, s.flags);
  warnings_member(json, warnings);
  json.close('}');
}

std::size_t values_in(const RunResults& results) {
  std::size_t n = 64;
  for (const ReflectionResult& r : results.reflections) n += 32 + r.FCOEF.size();
  for (const SubsetResult& s : results.subsets) {
    n += 32 + s.members.size() + 2 * s.AL.size() + s.EPSL.size();
  }
  return n + 8 * results.cases.size();
}

}  // namespace

Text::Text(std::size_t expected)
    : buffer_(std::make_unique_for_overwrite<char[]>(expected)), capacity_(expected) {}

void Text::grow(std::size_t n) {
  const std::size_t capacity = std::max(2 * capacity_, size_ + n);
  auto larger = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(larger.get(), buffer_.get(), size_);
  buffer_ = std::move(larger);
  capacity_ = capacity;
}

std::string reflection_id(const std::string& label) { return label_id(label, hkl_in(label)); }

std::string json_string(std::string_view text) {
  const auto plain = [](char c) { return c >= ' ' && c <= '~' && c != '"' && c != '\\'; };
  if (std::all_of(text.begin(), text.end(), plain)) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
  }
  // Escapes and UTF-8 (checked, as any text the serializer writes) are left to the serializer.
  return nlohmann::ordered_json(std::string(text)).dump();
}

ResultsText run_results_text(const RunState& rs) {
  const std::size_t values = values_in(rs.results);
  Text json_text(JSON_BYTES_PER_VALUE * values), csv(CSV_BYTES_PER_VALUE * values);
  csv += RESULTS_CSV_HEADING;
  JsonLayout json(json_text);
  json.open('{');
  json.key("program");
  json.text() += "\"GRANUL\"";
  json.key("format");
  json.text() += IntText(RESULTS_FORMAT).view();
  json.key("source");
  json.text() += "\"run\"";
  run_part(json, csv, rs);
  json.key("reflections");
  json.open('[');
  for (const ReflectionResult& r : rs.results.reflections)
    reflection_part(json, csv, r, rs.results);
  json.close(']');
  json.key("cases");
  json.open('[');
  for (const CaseResult& c : rs.results.cases) case_part(json, csv, c, rs.results);
  json.close(']');
  json.key("subsets");
  json.open('[');
  int number = 0;
  for (const SubsetResult& s : rs.results.subsets) subset_part(json, csv, s, ++number, rs.results);
  json.close(']');
  warnings_member(json, warnings_at(rs.results, {WarningScope::RUN, 0}));
  json.close('}');
  json_text += '\n';
  return {std::move(json_text), std::move(csv)};
}

}  // namespace granul
