// The spread table as JSON: numbers as the CSV holds them, null where a figure has none.
#include "spread/spread_json.h"

#include <cmath>

#include "results/results_json.h"

namespace granul {

namespace {

using json = nlohmann::ordered_json;

// As the CSV writes it: the shortest decimal of the value as a float.
json number(bool present, double v) {
  if (!present) return nullptr;
  return json_number(static_cast<float>(v));
}

json row_json(const SpreadRow& row) {
  const Spread& s = row.spread;
  const char mark = mark_of(row);
  return {{"figure", plain_name(row.figure)},
          {"unit", unit_of(row.figure.kind)},
          {"measured", number(true, row.figure.value)},
          {"mean", number(s.n >= 1, s.mean)},
          {"std_dev", number(s.n >= 2, s.sd)},
          {"p16", number(s.n >= 1, s.p16)},
          {"median", number(s.n >= 1, s.median)},
          {"p84", number(s.n >= 1, s.p84)},
          {"relative_std_dev", number(s.n >= 2 && s.mean != 0.0, s.sd / std::fabs(s.mean))},
          {"replicas", s.n},
          {"mark", mark == ' ' ? std::string() : std::string(1, mark)},
          {"reason", reason_of(row)}};
}

}  // namespace

json spread_json(const SpreadTable& t) {
  // Starting from an explicit array keeps an empty list as [] instead of null.
  json failures = json::array();
  for (const auto& [ending, count] : t.failures) {
    failures.push_back({{"ending", ending}, {"count", count}});
  }
  json figures = json::array();
  for (const SpreadRow& row : t.rows) figures.push_back(row_json(row));
  return {{"replicas", t.runs}, {"seed", t.seed}, {"failures", failures}, {"figures", figures}};
}

}  // namespace granul
