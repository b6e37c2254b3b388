// Weighted least-squares straight line with 64-bit sums.
#pragma once

#include "platform/table.h"
#include "records/report_sink.h"

namespace granul {

// Fits y = SLOPE * x + CEPT to points 1..n (weights 1/v); at most 100 points.
// Two points give the line through them; more give the weighted fit with the parameter
// variances and, when slope and intercept are highly correlated, the caution line on the report.
// One point gives the level line through it (SLOPE 0, CEPT y(1)); none gives the zero line;
// both with zero variances and no caution. More than 100 points cannot be held and throws
// std::invalid_argument.
void SOLVE(ReportSink& out, const Table<float, 100>& x, const Table<float, 100>& y,
           const Table<float, 100>& v, int n, float& SLOPE, float& CEPT, float& VSLOPE,
           float& VCEPT);

}  // namespace granul
