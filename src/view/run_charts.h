// The charts of a classic run's page: per reflection its three profiles overlaid and its
// Fourier coefficients, the integral-breadth lines of each shape rule with every breadth
// measure, the coefficients at three column lengths, and per Warren-Averbach subset A(L) with
// its initial slope and the rms strain where A(L) still means something.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "view/plot_data.h"
#include "view/run_profiles.h"
#include "view/svg_chart.h"

namespace granul {

// A figure of `granul spread` as NAME.json keeps it.
struct SpreadFigure {
  double measured = 0, mean = 0, sd = 0, p16 = 0, p84 = 0;
};
// By the figure's name ("1   0   0 integral breadth (deg)", "subset 1 strain at L = 50 A").
std::map<std::string, SpreadFigure> spread_figures(const nlohmann::ordered_json& results);

// "110" for a label of one-digit indices, else the indices apart: "1 1 10", "-1 0 2".
std::string hkl_text(const std::string& label);

// The reference, broadened and unfolded profiles of one reflection in a small chart without a
// legend of its own, about the broadened centroid; profile_panel_series() gives the series for
// the group's legend.
Chart profile_panel(const ReflectionProfiles& r, const PairBreadths& pair);
std::vector<ChartSeries> profile_panel_series();

// The unfolded coefficients and the Stokes moduli against harmonic number, small as the panel.
Chart coefficient_panel(const ReflectionProfiles& r);
std::vector<ChartSeries> coefficient_panel_series();

// The three shape rules of the integral-breadth cases, in the order of the report.
extern const char* const BREADTH_RULES[3];  // "CAUCHY", "GAUSS", "CAUCHY-GAUSS"
// The name of a breadth measure as the case titles print it ("SPANOSUM"): "span/sum breadth".
std::string breadth_measure_name(const std::string& printed);

// The cases of one rule drawn together: per breadth measure its points with hkl labels and
// error bars from the spread, and its fitted line. Empty series when no case of the rule ran.
Chart breadth_rule_chart(const std::vector<PlotBlock>& blocks, const std::string& rule,
                         const std::vector<std::string>& labels,
                         const std::map<std::string, SpreadFigure>& spread);

// The unfolded coefficients of all reflections at the three column lengths against (1/d)^2.
Chart coefficients_at_lengths_chart(const std::vector<PlotBlock>& blocks,
                                    const std::vector<std::string>& labels);

// A(L) of one subset of the results, the points of its initial-slope fit, the line and the
// effective size marked.
Chart size_coefficient_chart(const nlohmann::ordered_json& subset);

// The rms strain of one subset at the lengths where A(L) is above MEANINGFUL_A, with the
// spread's strains at 50, 100 and 200 angstroms and their standard deviations.
constexpr double MEANINGFUL_A = 0.1;
Chart strain_chart(const nlohmann::ordered_json& subset,
                   const std::map<std::string, SpreadFigure>& spread);

// "subset 2: 110, 220"
std::string subset_name(const nlohmann::ordered_json& subset);

}  // namespace granul
