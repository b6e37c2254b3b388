// The charts of a whole-pattern fit from its results (NAME.fit.json, checked against its
// schema first): the pattern, one panel per line, the Williamson-Hall lines, the A(L) curves
// of the order pairs and the lognormal distribution of sphere diameters.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "view/svg_chart.h"

namespace granul {

// A key of an object that the schema leaves optional, or null when it is not there.
const nlohmann::ordered_json& member(const nlohmann::ordered_json& object, const char* key);
// A number of the results, or NaN when it is null.
double number_or_nan(const nlohmann::ordered_json& v);
// The value of a {value, su} figure, or NaN when it is null or missing.
double figure_value(const nlohmann::ordered_json& figure);
double figure_su(const nlohmann::ordered_json& figure);

// Measured, calculated and difference over the whole fitted range.
Chart pattern_chart(const nlohmann::ordered_json& results);

// The same three curves around one reflection (results["reflections"][index]), a small chart
// without a legend of its own; it draws the series of line_panel_series() and the marks of
// line_panel_marks().
Chart line_panel(const nlohmann::ordered_json& results, std::size_t index);
std::vector<ChartSeries> line_panel_series();
std::vector<ChartMark> line_panel_marks(double position);  // the line's fitted position

// The used reflections on the axes of one rule ("cauchy", "gauss", "cauchy_gauss") with their
// uncertainties as error bars and hkl labels, and the fitted line when the rule gave one.
Chart williamson_hall_chart(const nlohmann::ordered_json& results, const std::string& rule);

// The size coefficient A_S(L) and both orders' A(L) of one order pair, with the analysis's
// points and their uncertainties; empty series when the pair holds no curve.
Chart coefficient_chart(const nlohmann::ordered_json& pair);

// The number-weighted lognormal density of diameters, its median and mean diameters marked;
// empty series when the distribution was refused.
Chart lognormal_chart(const nlohmann::ordered_json& lognormal);

}  // namespace granul
