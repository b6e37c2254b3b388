// The figures of a run gathered from its results record.
#include "spread/figures.h"

namespace granul {

namespace {

constexpr double DEGRAD = 0.017453292;  // radians per degree

std::string trimmed(const std::string& s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

void add_reflection(std::vector<Figure>& out, const ReflectionResult& r) {
  const std::string key = "reflection " + r.label + " ";
  const auto breadth = [&](const char* field, const char* name, float radians) {
    out.push_back({key + field, r.label + " " + name, FigureKind::BREADTH,
                   static_cast<double>(radians) / DEGRAD, r.label});
  };
  breadth("BINTU", "integral breadth (deg)", r.BINTU);
  breadth("FWHMU", "full width at half max (deg)", r.FWHMU);
  breadth("SPSMU", "span over sum breadth (deg)", r.SPSMU);
  breadth("SMOMU", "second-moment breadth (deg)", r.SMOMU);
  out.push_back({key + "ratio", r.label + " breadth ratio bro/ref", FigureKind::RATIO,
                 breadth_ratio(r.pair), r.label});
}

void add_case(std::vector<Figure>& out, const CaseResult& c) {
  const std::string key = "case " + std::to_string(c.K) + " ";
  const std::string name = "case " + std::to_string(c.K) + " " + trimmed(c.title);
  out.push_back({key + "D", name + " <D> (A)", FigureKind::SIZE, c.D, ""});
  out.push_back({key + "EPS", name + " epsilon", FigureKind::STRAIN, c.EPS, ""});
}

void add_subset(std::vector<Figure>& out, const SubsetResult& s) {
  const std::string key = "subset " + std::to_string(s.ISET) + " ";
  const std::string name = "subset " + std::to_string(s.ISET) + " ";
  out.push_back({key + "DSIZE", name + "effective size (A)", FigureKind::SIZE, s.DSIZE, ""});
  out.push_back(
      {key + "average", name + "average strain", FigureKind::STRAIN, s.average_strain, ""});
  out.push_back({key + "50", name + "strain at L = 50 A", FigureKind::STRAIN, s.strain50, ""});
  out.push_back({key + "100", name + "strain at L = 100 A", FigureKind::STRAIN, s.strain100, ""});
  out.push_back({key + "200", name + "strain at L = 200 A", FigureKind::STRAIN, s.strain200, ""});
}

}  // namespace

std::vector<Figure> figures_of(const RunResults& results) {
  std::vector<Figure> out;
  for (const ReflectionResult& r : results.reflections) add_reflection(out, r);
  for (const CaseResult& c : results.cases) add_case(out, c);
  for (const SubsetResult& s : results.subsets) add_subset(out, s);
  return out;
}

}  // namespace granul
