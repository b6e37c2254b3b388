// The spread of every figure over the replicas: mean, standard deviation and the 16th and 84th
// percentiles beside the value of the measured data, with the figures that cannot be trusted
// marked; as text lines and as CSV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "spread/figures.h"

namespace granul {

constexpr double WIDE_SPREAD = 0.20;  // relative standard deviation that marks a figure

struct Spread {
  int n = 0;  // replicas that gave the figure a finite value
  double mean = 0, sd = 0, p16 = 0, median = 0, p84 = 0;
};

// Mean, sample standard deviation (n - 1) and percentiles (linear between order statistics,
// at (n - 1) p; the median is the 50th) of the finite values, summed in the order given.
Spread spread_of(const std::vector<double>& values);

struct SpreadRow {
  Figure figure;  // with the measured value
  Spread spread;
  bool wide = false;        // relative standard deviation above WIDE_SPREAD
  bool unresolved = false;  // a figure of a reflection whose breadth ratio is below RESOLVED_RATIO
};

// "!": the broadening is too small beside the instrument's for the figure to be trusted (its
// reflection is not resolved, or a breadth or size spreads widely). "~": a strain that spreads
// widely; a strain may rightly be near zero, so its wide spread says nothing of the resolution.
// " " otherwise.
char mark_of(const SpreadRow& row);
// Why a row is marked, in words ("" when it is not).
std::string reason_of(const SpreadRow& row);
// The unit of a figure's numbers: "deg 2-theta", "angstrom" or "".
const char* unit_of(FigureKind kind);
// A figure's name without the blanks around it.
std::string plain_name(const Figure& f);

struct SpreadTable {
  int runs = 0;
  std::uint64_t seed = 0;
  std::vector<SpreadRow> rows;
  std::vector<std::string> subsets;  // "1:   1   0   0   2   0   0", one per subset
  // Replicas that did not complete: how each ended, with its count, in order of first meeting.
  std::vector<std::pair<std::string, int>> failures;
};

// Builds the table: `values[r][i]` is figure i of replica r (NaN where the replica lacks it).
SpreadTable spread_table(const std::vector<Figure>& measured,
                         const std::vector<std::vector<double>>& values, std::uint64_t seed);

std::vector<std::string> table_lines(const SpreadTable& table);
// One row per figure: where the run's results files hold it (group, id, hkl, quantity), its
// unit, and every number as the shortest decimal of its float; the relative standard deviation
// as a fraction (the text table shows it in per cent).
std::vector<std::string> table_csv(const SpreadTable& table);

}  // namespace granul
