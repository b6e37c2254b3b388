// The fitted lines in the units of the size-strain relations, and every analysis of them:
// Williamson-Hall, double-Voigt over all reflections and per order pair, Warren-Averbach per
// order pair, lognormal spheres.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit/lognormal_spheres.h"
#include "fit/pattern_fit.h"
#include "fit/size_strain_relations.h"
#include "fit/williamson_hall.h"
#include "import/reflections.h"

namespace granul {

// One fitted reflection: the specimen's breadths in degrees 2-theta at the K-alpha1 line and in
// reciprocal units (1/angstrom), each with its su.
struct SpecimenBreadths {
  fit::Figure cauchy, gauss, integral_breadth, fwhm;
};
struct AnalysedReflection {
  Hkl hkl;
  std::string label;
  fit::Figure position;  // degrees 2-theta, K-alpha1
  fit::Figure area;      // K-alpha1 area, the file's intensity times degrees
  fit::Figure s;         // 2 sin(theta) / lambda
  double instrument_fwhm = 0;
  SpecimenBreadths degrees, reciprocal;
  std::string unresolved;  // why it is left out of the analyses; empty when used
  bool used() const { return unresolved.empty(); }
};

// A rule's figures, or why it gave none.
template <class Result>
struct Outcome {
  std::optional<Result> result;
  std::string refused;
};

struct DoubleVoigtSet {
  std::vector<std::string> members;  // labels of the reflections it is made of
  Outcome<fit::DoubleVoigt> analysis;
  std::vector<fit::StrainAtLength> strains;  // at D_A/2 (when there is D_A), 50 and 100 angstrom
};

struct OrderPair {
  std::string first, second;                                 // labels: order one and order two
  std::string name() const { return first + "/" + second; }  // "111/222"
  DoubleVoigtSet double_voigt;
  Outcome<fit::WarrenAverbach> warren_averbach;
};

struct SizeStrain {
  std::vector<Outcome<fit::WilliamsonHall>> williamson_hall;  // WILLIAMSON_HALL_RULES
  DoubleVoigtSet all;
  std::vector<OrderPair> pairs;
  Outcome<fit::LognormalSpheres> lognormal;
};

// The Williamson-Hall rules in the order SizeStrain::williamson_hall holds them.
inline constexpr fit::WilliamsonHallRule WILLIAMSON_HALL_RULES[] = {
    fit::WilliamsonHallRule::cauchy, fit::WilliamsonHallRule::gauss,
    fit::WilliamsonHallRule::cauchy_gauss};

inline constexpr double STRAIN_LENGTHS[] = {50.0, 100.0};                 // angstrom
inline constexpr double WARREN_AVERBACH_LENGTHS[] = {25.0, 50.0, 100.0};  // angstrom

// Each fitted line with its breadths; `hkl` are the reflections' indices in fit order.
std::vector<AnalysedReflection> analysed_reflections(const PatternFit& fit,
                                                     const std::vector<Hkl>& hkl,
                                                     double wavelength);

// Every analysis over the used reflections. A rule with too few of them is refused with its
// reason, never given a figure.
SizeStrain size_strain(const std::vector<AnalysedReflection>& reflections, double wavelength);

const char* rule_name(fit::WilliamsonHallRule rule);

}  // namespace granul
