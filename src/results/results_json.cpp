// The results record of a run turned into JSON, and any results JSON into a CSV table.
#include "results/results_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/whole_file.h"
#include "results/csv_field.h"
#include "results/results_text.h"

namespace granul {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Builds an ordered JSON document from the records of a run and flattens such a document into CSV
// rows. results_json assembles the run, reflection, case and subset objects, sending their floats
// through json_number. results_csv reads nothing but the document, so sections may be absent from
// it; a CsvTable collects the rows, and its warnings text has to be set before the rows of an item
// are added. write_results_files saves a document this way, while write_run_results takes both
// texts from run_results_text without a tree, so a change of layout has to be made on both paths.
constexpr float DEG_PER_RAD = 57.29578f;  // as the report converts breadths
constexpr float COLUMN_STEP = 10.0f;      // angstroms between column lengths of A(L)
// An integer, so that L is written as 0, 10, 20, while the float step above is written as 10.0.
constexpr int COLUMN_LENGTH_STEP = 10;    // the same, for the table of lengths

// Strips blanks at both ends and keeps inner ones: in "  AB " the first non-blank is at 2 and the
// last at 3, so two characters are taken. Text of blanks alone must return early, since substr
// throws when it starts at npos.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A value that is not finite stays in its place as null, so positions still match harmonic numbers
// or column lengths.
json float_array(const std::vector<float>& values) {
  json a = json::array();
  for (const float v : values) a.push_back(json_number(v));
  return a;
}

// Starting from an explicit array makes a place without warnings come out as [] rather than null.
json warnings_json(const RunResults& results, WarningPlace place) {
  json a = json::array();
  for (const RunWarning* w : warnings_at(results, place)) {
    a.push_back({{"code", w->code}, {"text", w->text}});
  }
  return a;
}

// Warnings are looked up by IREF, not by position in the results. The float products run left to
// right, so CTHL * BINTU is rounded before the conversion to degrees; regrouping them could change
// the last digits.
json reflection_json(const ReflectionResult& r, const RunResults& results) {
  const float D = DEG_PER_RAD;
  // Products in the order of the breadth table's "UNF" row, so they print as it does.
  return {{"label", r.label},
          {"hkl", hkl_of(r.label)},
          {"centroid_two_theta", json_number(r.two_theta)},
          {"relative_area", json_number(r.AREA * D)},
          {"integral_breadth", json_number(r.BINTU * D)},
          {"fwhm", json_number(r.FWHMU * D)},
          {"span_over_sum", json_number(r.SPSMU * D)},
          {"integral_breadth_cos", json_number(r.CTHL * r.BINTU * D)},
          {"fwhm_cos", json_number(r.CTHL * r.FWHMU * D)},
          {"span_over_sum_cos", json_number(r.CTHL * r.SPSMU * D)},
          {"second_moment", json_number(r.SMOMU * D)},
          {"one_over_d", json_number(r.SCEN)},
          {"sin_theta_over_lambda", json_number(r.STHL)},
          {"cos_theta_over_lambda", json_number(r.CTHL)},
          {"ncoef", r.NCOEF},
          {"damp", json_number(r.DAMP)},
          {"power", json_number(r.EXPON)},
          {"coefficients", float_array(r.FCOEF)},
          {"warnings", warnings_json(results, {WarningScope::REFLECTION, r.IREF})}};
}

json case_json(const CaseResult& c, const RunResults& results) {
  return {{"case", c.K},
          {"title", trimmed(c.title)},
          {"size", json_number(c.D)},
          {"epsilon", json_number(c.EPS)},
          {"slope", json_number(c.SLOPE)},
          {"intercept", json_number(c.B)},
          {"flags", c.flags},
          {"warnings", warnings_json(results, {WarningScope::CASE, c.K})}};
}

json subset_json(const SubsetResult& s, const RunResults& results) {
  json L = json::array();
  // L takes its length from AL, not from EPSL: three coefficients give 0, 10, 20.
  for (std::size_t n = 0; n < s.AL.size(); ++n) {
    L.push_back(static_cast<int>(n) * COLUMN_LENGTH_STEP);
  }
  return {{"subset", s.ISET},
          {"members", s.members},
          {"effective_size", json_number(s.DSIZE)},
          {"fit_from", s.IS},
          {"fit_to", s.IE},
          {"slope", json_number(s.SLOPE)},
          {"intercept", json_number(s.B)},
          {"average_strain", json_number(s.average_strain)},
          {"average_from", 2},
          {"average_to", s.IT},
          {"strain_50", json_number(s.strain50)},
          {"strain_100", json_number(s.strain100)},
          {"strain_200", json_number(s.strain200)},
          {"column_length_step", json_number(COLUMN_STEP)},
          {"L", L},
          {"A", float_array(s.AL)},
          {"strain", float_array(s.EPSL)},
          {"flags", s.flags},
          {"warnings", warnings_json(results, {WarningScope::SUBSET, s.ISET})}};
}

// ---- CSV ----

const std::map<std::string, std::string>& units_of() {
  // Built once, on the first call. The keys must match the member names used in the JSON builders:
  // a renamed member would still get its row, but with an empty unit, as relative_area and epsilon
  // have.
  static const std::map<std::string, std::string> units = {{"centroid_two_theta", "deg"},
                                                           {"integral_breadth", "deg"},
                                                           {"fwhm", "deg"},
                                                           {"span_over_sum", "deg"},
                                                           {"second_moment", "deg"},
                                                           {"integral_breadth_cos", "deg/A"},
                                                           {"fwhm_cos", "deg/A"},
                                                           {"span_over_sum_cos", "deg/A"},
                                                           {"one_over_d", "1/A"},
                                                           {"sin_theta_over_lambda", "1/A"},
                                                           {"cos_theta_over_lambda", "1/A"},
                                                           {"size", "A"},
                                                           {"effective_size", "A"},
                                                           {"column_length_step", "A"}};
  return units;
}

// A value as JSON writes it; an integer in decimal without the serializer.
std::string json_text(const json& v) {
  // Unsigned is tested first because is_number_integer is true for unsigned values as well, and
  // those above the signed 64-bit maximum would not survive the second conversion.
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  return v.dump();
}

// Null becomes an empty cell, and a string comes back without the quotes that dump would put round
// it.
std::string csv_value(const json& v) {
  if (v.is_null()) return "";
  if (v.is_string()) return v.get<std::string>();
  return json_text(v);
}

// A member of an object in place, or `fallback` when it is missing (value() would copy it).
const json& member(const json& item, const char* key, const json& fallback) {
  // find on an array or number simply reports nothing found, so without this line a malformed item
  // would pass for an object that lacks the key.
  if (!item.is_object()) (void)item.value(key, fallback);  // throws as value() does
  const auto it = item.find(key);
  // The result refers into `item` or `fallback` and must not outlive them; the shared static
  // defaults below can be passed for that reason.
  return it == item.end() ? fallback : *it;
}

const json& empty_array() {
  static const json none = json::array();
  return none;
}

const json& empty_object() {
  static const json none = json::object();
  return none;
}

const json& null_value() {
  static const json none;
  return none;
}

// A label written as its three indices with single blanks ("1 0 0").
std::string label_id(const json& item) {
  // Three indices take precedence over the label text, so the spacing of the label does not affect
  // the id. A null or missing hkl falls back to the trimmed label.
  const json& hkl = member(item, "hkl", null_value());
  if (hkl.is_array() && hkl.size() == 3) {
    return json_text(hkl[0]) + " " + json_text(hkl[1]) + " " + json_text(hkl[2]);
  }
  return trimmed(item.value("label", std::string()));
}

constexpr std::size_t ROW_ROOM = 128;  // bytes reserved per value of the document

// The numbers, texts and other leaves of a document: at most one CSV row each, and a few more.
std::size_t values_in(const json& v) {
  // A container counts as one plus its contents: {"a": 1, "b": [2, 3]} gives 1 + 1 + 3 = 5. The
  // count serves to reserve memory, so a wrong one would cost time or space, not rows.
  if (!v.is_structured()) return 1;
  std::size_t n = 1;
  for (const json& item : v) n += values_in(item);
  return n;
}

// The codes of an item's warnings and flags, for the warnings column of its rows.
std::string warning_codes(const json& item) {
  // Warnings are objects with a code while flags are bare strings, hence two loops. Reflections
  // and the document itself are built without flags, and the empty default covers them.
  std::string codes;
  for (const json& w : member(item, "warnings", empty_array())) {
    append_code(codes, w.value("code", std::string()));
  }
  for (const json& f : member(item, "flags", empty_array())) {
    append_code(codes, f.get<std::string>());
  }
  return codes;
}

// Text grows from the heading, and `row` must append its fields in the heading's order. `warnings`
// is repeated on every row until the caller replaces it, so a stale value would label the next
// item's rows.
struct CsvTable {
  std::string text = RESULTS_CSV_HEADING;
  std::string warnings;  // the warnings column of the item being written
  void row(const std::string& group, const std::string& id, const std::string& quantity,
           const std::string& index, const json& value) {
    const auto unit = units_of().find(quantity);
    append_csv_field(text, group);
    text += ',';
    append_csv_field(text, id);
    text += ',';
    append_csv_field(text, quantity);
    text += ',';
    text += index;
    text += ',';
    // A text goes to a column of its own, so that the value column holds numbers only.
    if (!value.is_string()) text += csv_value(value);
    text += ',';
    // The unit depends on the quantity alone: a null fwhm still shows deg beside its empty value.
    if (unit != units_of().end()) text += unit->second;
    text += ',';
    if (value.is_string()) append_csv_field(text, value.get<std::string>());
    text += ',';
    append_csv_field(text, warnings);
    text += '\n';
  }
  // Every scalar of an object; arrays go through `table`.
  void scalars(const std::string& group, const std::string& id, const json& item) {
    // Members come out in document order. The test is on type, so an hkl of [1, 0, 0] gets no row,
    // whereas a null hkl gets one with an empty value.
    for (const auto& [key, value] : item.items()) {
      if (!value.is_array()) row(group, id, key, "", value);
    }
  }
  // The values with their indices: `index` where it holds one, else the position.
  void table(const std::string& group, const std::string& id, const std::string& quantity,
             const json& values, const json& index) {
    // With L = [0, 10, 20] and four values, the rows are indexed 0, 10, 20 and then 3, the last
    // being past the end of L. A null `index` gives positions throughout.
    for (std::size_t n = 0; n < values.size(); ++n) {
      const std::string at = index.is_array() && n < index.size() && !index[n].is_null()
                                 ? json_text(index[n])
                                 : std::to_string(n);
      row(group, id, quantity, at, values[n]);
    }
  }
};

}  // namespace

// Widening 0.1f directly would print 0.10000000149011612; going through the text "0.1" gives the
// double that prints as 0.1.
json json_number(float v) {
  if (!std::isfinite(v)) return nullptr;
  char text[32];
  // The shortest form of a float fits easily in 32 characters, so the error code is not examined.
  const char* const end = std::to_chars(text, text + sizeof text, v).ptr;
  // The double nearest to that decimal, read back without regard to the locale.
  double x = 0;
  std::from_chars(text, end, x);
  return x;
}

json hkl_of(const std::string& label) {
  try {
    // 3I4 reads three integers by column, four characters each: "   1   0   0" gives 1, 0, 0. An
    // InputError alone means "no indices"; other exceptions pass through.
    const std::vector<FmtValue> v = read_record("3I4", pad(label, 12), "label", 1);
    return {std::get<int>(v[0]), std::get<int>(v[1]), std::get<int>(v[2])};
  } catch (const InputError&) {
    return nullptr;
  }
}

std::string pattern_stem(const std::string& field) {
  std::string name = trimmed(field);
  // The match is case-sensitive, and a name that is nothing but the extension is kept, so the stem
  // does not become empty here: "LAB6.IDL" gives "LAB6", ".IDL" stays.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".IDL") == 0)
    name.resize(name.size() - 4);
  return name;
}

std::string run_name(const RunState& rs) {
  return pattern_stem(rs.FILNAM.FNREF) + pattern_stem(rs.FILNAM.FNBRD);
}

// The three lists start as empty arrays, so a run without cases or subsets still has those
// members. Insertion order is the order in the file.
json results_json(const RunState& rs) {
  json doc = {{"program", "GRANUL"},
              {"format", RESULTS_FORMAT},
              {"source", "run"},
              {"run",
               {{"name", run_name(rs)},
                {"reference_file", trimmed(rs.FILNAM.FNREF)},
                {"broadened_file", trimmed(rs.FILNAM.FNBRD)},
                {"reference_short_title", trimmed(rs.CINPT.TTLREF)},
                {"broadened_short_title", trimmed(rs.CINPT.TTLBRD)},
                {"stamp", rs.results.identity.stamp},
                {"input_files", rs.results.identity.input_files},
                {"input_digest", rs.results.identity.input_digest}}},
              {"reflections", json::array()},
              {"cases", json::array()},
              {"subsets", json::array()}};
  for (const ReflectionResult& r : rs.results.reflections) {
    doc["reflections"].push_back(reflection_json(r, rs.results));
  }
  for (const CaseResult& c : rs.results.cases) doc["cases"].push_back(case_json(c, rs.results));
  for (const SubsetResult& s : rs.results.subsets) {
    doc["subsets"].push_back(subset_json(s, rs.results));
  }
  // Assigning a new key appends it, which puts the run's own warnings last; those of reflections,
  // cases and subsets are inside their items.
  doc["warnings"] = warnings_json(rs.results, {WarningScope::RUN, 0});
  return doc;
}

std::string results_csv(const json& doc) {
  CsvTable t;
  // Room for every row at once: pages reserved but never written cost nothing.
  t.text.reserve(ROW_ROOM * values_in(doc));
  // Run-wide warnings belong to the document, not to its "run" object, so the codes for the run
  // rows are read from `doc`.
  t.warnings = warning_codes(doc);
  t.scalars("run", "", member(doc, "run", empty_object()));
  for (const json& r : member(doc, "reflections", empty_array())) {
    const std::string id = label_id(r);
    t.warnings = warning_codes(r);
    t.scalars("reflection", id, r);
    // The coefficients are indexed by their harmonic number, which is their position.
    t.table("reflection", id, "coefficient", member(r, "coefficients", empty_array()),
            null_value());
  }
  for (const json& c : member(doc, "cases", empty_array())) {
    t.warnings = warning_codes(c);
    t.scalars("case", csv_value(member(c, "case", null_value())), c);
  }
  int number = 0;
  for (const json& s : member(doc, "subsets", empty_array())) {
    // The id is the position counted from 1, as in the direct writer; the subset's own number
    // appears as the quantity "subset".
    const std::string id = std::to_string(++number);
    t.warnings = warning_codes(s);
    t.scalars("subset", id, s);
    int m = 0;
    // A member is a bare label, so it is wrapped as a small reflection-like object to let label_id
    // form the same id as the reflection rows carry. Being a string, it lands in the text column.
    for (const json& label : member(s, "members", empty_array())) {
      t.row("subset", id, "member", std::to_string(++m),
            label_id({{"label", label}, {"hkl", hkl_of(label)}}));
    }
    const json& L = member(s, "L", empty_array());
    t.table("subset", id, "A", member(s, "A", empty_array()), L);
    t.table("subset", id, "strain", member(s, "strain", empty_array()), L);
  }
  return t.text;
}

// Both texts are complete before the writer is called, so an exception from dump or results_csv
// leaves no file touched. The extensions are appended, not substituted: a base of "run.1" gives
// "run.1.json".
void write_results_files(const json& doc, const fs::path& base) {
  write_whole_files(std::vector<OutputFile>{{base.string() + ".json", doc.dump(2) + "\n"},
                                            {base.string() + ".csv", results_csv(doc)}});
}

void write_run_results(const RunState& rs, const fs::path& folder) {
  // The views passed below point into this object, so it has to stay alive until the files are
  // written.
  const ResultsText text = run_results_text(rs);
  const std::string base = (folder / run_name(rs)).string();
  write_whole_files(std::vector<OutputView>{{base + ".json", text.json.view()},
                                            {base + ".csv", text.csv.view()}});
}

}  // namespace granul
