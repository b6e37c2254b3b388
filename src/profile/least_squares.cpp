// The least-squares straight line: two points directly, more by weighted normal equations in
// 64-bit arithmetic, with the caution line for a strong slope-intercept correlation.
#include "profile/least_squares.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace granul {

namespace {

constexpr float TWO_POINT_FLOOR = 1.0E-18f;  // smallest |x(1) - x(2)| divided by
constexpr double DET_FLOOR = 1.0E-24;        // smallest |determinant| divided by
constexpr double CAUTION_COVARIANCE = 0.25;  // covariance of slope and intercept that warns

// The line through two points, in 32-bit arithmetic and without weights.
void two_point_line(const Table<float, 100>& x, const Table<float, 100>& y, float& SLOPE,
                    float& CEPT) {
  float d = x(1) - x(2);
  if (std::fabs(d) < TWO_POINT_FLOOR) d = d >= 0.0f ? TWO_POINT_FLOOR : -TWO_POINT_FLOOR;
  SLOPE = (y(1) - y(2)) / d;
  CEPT = y(1) - x(1) * SLOPE;
}

struct Sums {
  double S = 0, Sx = 0, Sxx = 0, Sy = 0, Sxy = 0;
};

}  // namespace

void SOLVE(ReportSink& out, const Table<float, 100>& x, const Table<float, 100>& y,
           const Table<float, 100>& v, int n, float& SLOPE, float& CEPT, float& VSLOPE,
           float& VCEPT) {
  if (n > 100) throw std::invalid_argument("SOLVE: " + std::to_string(n) + " points");
  VSLOPE = 0.0f;
  VCEPT = 0.0f;
  if (n < 2) {
    SLOPE = 0.0f;
    CEPT = n == 1 ? y(1) : 0.0f;
    return;
  }
  if (n == 2) {
    two_point_line(x, y, SLOPE, CEPT);
    return;
  }
  Table<double, 100> xd, yd, vd;  // the points in 64 bits
  for (int i = 1; i <= n; ++i) {
    xd(i) = x(i);
    yd(i) = y(i);
    vd(i) = v(i);
  }
  Sums s;
  for (int i = 1; i <= n; ++i) {
    s.S += 1.0 / vd(i);
    s.Sx += xd(i) / vd(i);
    s.Sxx += xd(i) * xd(i) / vd(i);
    s.Sy += yd(i) / vd(i);
    s.Sxy += xd(i) * yd(i) / vd(i);
  }
  double D = s.S * s.Sxx - s.Sx * s.Sx;
  if (std::fabs(D) < DET_FLOOR) D = D >= 0.0 ? DET_FLOOR : -DET_FLOOR;
  const double c11 = s.S / D;
  const double c12 = -s.Sx / D;
  const double c22 = s.Sxx / D;
  const double slope = c11 * s.Sxy + c12 * s.Sy;
  const double cept = c22 * s.Sy + c12 * s.Sxy;
  double chi2 = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double r = yd(i) - xd(i) * slope - cept;
    chi2 += r * r / vd(i);
  }
  const double s2 = chi2 / (n - 2);
  SLOPE = static_cast<float>(slope);
  CEPT = static_cast<float>(cept);
  VSLOPE = static_cast<float>(s2 * c11);
  VCEPT = static_cast<float>(s2 * c22);
  if (s2 * c12 >= CAUTION_COVARIANCE) {
    warn(out, "correlated_line",
         "/ ' CAUTION - THE SLOPE AND INTERCEPT OF A ' "
         "'LEAST-SQUARES LINE ARE HIGHLY CORRELATED.'",
         {});
  }
}

}  // namespace granul
