// The figures of a run gathered from its results record.
#include "spread/figures.h"

#include <limits>

#include "results/results_json.h"
#include "results/results_text.h"

namespace granul {

namespace {

// Dividing by this turns radians into degrees: 0.0052359876 / 0.017453292 gives 0.3.
constexpr double DEGRAD = 0.017453292;  // radians per degree

// Cuts trailing blanks only; leading ones stay, and a text of blanks alone becomes "".
std::string trimmed(const std::string& s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// The indices of a label as "1 0 0", or "" when it does not hold three.
std::string hkl_text(const std::string& label) {
  const nlohmann::ordered_json hkl = hkl_of(label);
  if (!hkl.is_array()) return "";
  return hkl[0].dump() + " " + hkl[1].dump() + " " + hkl[2].dump();
}

// Appends five figures for one reflection through `add`, which fills in what they share from the
// label. The key ends in a fixed field name, as in "reflection " + label + " FWHMU", and
// replica_figures finds the same figure of a replica by this exact text, so both runs must build
// it here.
void add_reflection(std::vector<Figure>& out, const ReflectionResult& r) {
  const std::string key = "reflection " + r.label + " ";
  const std::string id = reflection_id(r.label), hkl = hkl_text(r.label);
  const auto add = [&](const char* field, const char* name, FigureKind kind, double value,
                       const char* quantity) {
    out.push_back(
        {key + field, r.label + " " + name, kind, value, r.label, "reflection", id, quantity, hkl});
  };
  // The float is widened before the division, so the quotient in degrees is a double's.
  const auto breadth = [&](const char* field, const char* name, float radians,
                           const char* quantity) {
    add(field, name, FigureKind::BREADTH, static_cast<double>(radians) / DEGRAD, quantity);
  };
  breadth("BINTU", "integral breadth (deg)", r.BINTU, "integral_breadth");
  breadth("FWHMU", "full width at half max (deg)", r.FWHMU, "fwhm");
  breadth("SPSMU", "span over sum breadth (deg)", r.SPSMU, "span_over_sum");
  breadth("SMOMU", "second-moment breadth (deg)", r.SMOMU, "second_moment");
  // Goes out under the same label as the four breadths: spread_table judges the ratio and passes
  // its verdict to the rows with that label.
  add("ratio", "breadth ratio bro/ref", FigureKind::RATIO, breadth_ratio(r.pair), "breadth_ratio");
}

// The key rests on K alone; the title only enters the name shown. The label and the indices stay
// empty, so a case is not tied to a reflection's breadth ratio.
void add_case(std::vector<Figure>& out, const CaseResult& c) {
  const std::string key = "case " + std::to_string(c.K) + " ";
  const std::string name = "case " + std::to_string(c.K) + " " + trimmed(c.title);
  const std::string id = std::to_string(c.K);
  out.push_back({key + "D", name + " <D> (A)", FigureKind::SIZE, c.D, "", "case", id, "size", ""});
  out.push_back(
      {key + "EPS", name + " epsilon", FigureKind::STRAIN, c.EPS, "", "case", id, "epsilon", ""});
}

// For ISET 2 the strain at 50 A gets the key "subset 2 50" and the name "subset 2 strain at L = 50
// A". As with the cases, no reflection is named.
void add_subset(std::vector<Figure>& out, const SubsetResult& s) {
  const std::string key = "subset " + std::to_string(s.ISET) + " ";
  const std::string name = "subset " + std::to_string(s.ISET) + " ";
  const auto add = [&](const char* field, const char* title, FigureKind kind, float value,
                       const char* quantity) {
    out.push_back({key + field, name + title, kind, value, "", "subset", std::to_string(s.ISET),
                   quantity, ""});
  };
  add("DSIZE", "effective size (A)", FigureKind::SIZE, s.DSIZE, "effective_size");
  add("average", "average strain", FigureKind::STRAIN, s.average_strain, "average_strain");
  add("50", "strain at L = 50 A", FigureKind::STRAIN, s.strain50, "strain_50");
  add("100", "strain at L = 100 A", FigureKind::STRAIN, s.strain100, "strain_100");
  add("200", "strain at L = 200 A", FigureKind::STRAIN, s.strain200, "strain_200");
}

}  // namespace

// The order here becomes the order of the rows, and the position in this list is the index by
// which spread_table pairs a figure with its replica values.
std::vector<Figure> figures_of(const RunResults& results) {
  std::vector<Figure> out;
  for (const ReflectionResult& r : results.reflections) add_reflection(out, r);
  for (const CaseResult& c : results.cases) add_case(out, c);
  for (const SubsetResult& s : results.subsets) add_subset(out, s);
  return out;
}

}  // namespace granul
