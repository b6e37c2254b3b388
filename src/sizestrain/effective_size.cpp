// DEFF: the initial-slope line of A(L), the effective size where it meets the L axis, and the
// strains printed with it.
#include "sizestrain/effective_size.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "pattern/scan_header.h"
#include "plot/clients.h"
#include "sizestrain/warren.h"

namespace granul {

namespace {

constexpr float SMALLEST_DEN = 1.0E-6f;  // determinant magnitude below which it is raised
constexpr float SHALLOWEST = -1.0E-4f;   // per angstrom: a flatter line counts as this slope
constexpr float STRAIN_FLOOR = 1.0E-6f;  // the floor strain, never counted in the average
constexpr float LEFT_FRACTION = 0.3f;    // the left side stops below this part of DMIN
constexpr float RIGHT_FRACTION = 0.6f;   // the right side stops below this part of DMIN

struct Range {
  int IS = 1, IE = 1;
};

// Start index: a rise at the first point, or a dip at the second, is skipped.
int start_index(const Table<float, 120>& AL) {
  if (AL(2) > AL(1)) return 2;
  if (AL(2) < AL(3)) return 3;
  return 1;
}

// The range around the steepest segment over which A(L) is taken as straight.
Range initial_range(const Table<float, 120>& AL, int NSTOK) {
  const int I0 = start_index(AL);
  Table<float, 120> D;
  for (int k = I0; k <= NSTOK - 1; ++k) D(k) = (AL(k + 1) - AL(k)) / COLUMN_STEP;
  float DMIN = 0.0f;
  int IMIN = I0;
  for (int k = I0; k <= NSTOK - 1; ++k) {
    if (D(k) < DMIN) {
      DMIN = D(k);
      IMIN = k;
    }
  }
  Range r{1, NSTOK};
  int IL = std::max(IMIN, 2), IR = IMIN;
  bool left = true, right = true;
  const int passes = NSTOK / 2 - I0 + 1;
  for (int pass = 1; pass <= passes; ++pass) {
    if (left) IL = IL - 1;
    if (right) IR = IR + 1;
    // The index test comes first, so no slope outside I0..NSTOK - 1 is read.
    if (IL <= I0 || std::fabs(D(IL)) < LEFT_FRACTION * std::fabs(DMIN)) {
      left = false;
      r.IS = IL;
    }
    if (IR >= NSTOK || std::fabs(D(IR)) < RIGHT_FRACTION * std::fabs(DMIN)) {
      right = false;
      r.IE = IR;
    }
  }
  r.IE = std::max(r.IS + 2, r.IE);  // at least three points
  return r;
}

struct Line {
  float SLOPE = 0, B = 0;
};

Line initial_slope_line(const Table<float, 120>& AL, Range r) {
  float S0 = 0, SX = 0, SXX = 0, SY = 0, SXY = 0;
  for (int k = r.IS; k <= r.IE; ++k) {
    const float x = static_cast<float>(k - 1) * COLUMN_STEP;
    const float y = AL(k);
    S0 = S0 + 1.0f;
    SX = SX + x;
    SXX = SXX + x * x;
    SY = SY + y;
    SXY = SXY + x * y;
  }
  float DEN = S0 * SXX - SX * SX;
  if (std::fabs(DEN) < SMALLEST_DEN) DEN = DEN < 0.0f ? -SMALLEST_DEN : SMALLEST_DEN;
  return {(S0 * SXY - SY * SX) / DEN, (SY * SXX - SXY * SX) / DEN};
}

// |nearest integer to length / step| + 1: the grid index of a column length.
int grid_index(float length) { return std::abs(nearest_int(length / COLUMN_STEP)) + 1; }

// Upper index of the average: |nearest integer to DSIZE / step|, at most NSTOK.
int size_index(float DSIZE, int NSTOK) {
  const float q = std::fabs(DSIZE / COLUMN_STEP);
  return q >= static_cast<float>(NSTOK) ? NSTOK : nearest_int(q);
}

float average_strain(const Table<float, 120>& EPSL, int IT) {
  float sum = 0.0f;
  int counted = 0;
  for (int k = 2; k <= IT; ++k) {
    if (EPSL(k) > STRAIN_FLOOR) {
      sum = sum + EPSL(k);
      counted = counted + 1;
    }
  }
  return sum / static_cast<float>(std::max(counted, 1));
}

// A figure whose arithmetic overflowed is said so and printed as 0.
float finite_or_zero(const WarrenContext& cx, float v, const char* what) {
  if (std::isfinite(v)) return v;
  warn(cx.out, "not_finite",
       "1X 'WARNING - THE ' A ' OF SUBSET ' I2 ' IS NOT A FINITE NUMBER: IT IS PRINTED AS 0.'",
       {std::string(what), cx.EMERG.ISET});
  return 0.0f;
}

void result_block(const WarrenContext& cx, const SubsetResult& res) {
  report(cx.out,
         "/ ' ******** WARREN-AVERBACH RESULT *********************' / "
         "' ***EFFECTIVE CRYSTALLITE SIZE ' F11.1 ' ANGSTROMS**' / "
         "' ***USING POINTS ' I3 ' TO ' I3 ' IN A(L) CURVE' / "
         "' ***AVERAGE STRAIN VALUE IN SIZE RANGE ' E12.4 ' *****' / "
         "' ***FROM INTERVAL ' I3 ' TO ' I3 ', STEP LENGTH ' F5.1 ' ANGSTROMS**' / "
         "' ***STRAIN AT L =  50 ANG ' E12.4 / ' ***STRAIN AT L = 100 ANG ' E12.4 / "
         "' ***STRAIN AT L = 200 ANG ' E12.4 / "
         "' NUMBER OF COEFFICIENTS = ' I4 ' FOR ' A12 '/' A12 / ' ***OF REFLECTIONS....'",
         {res.DSIZE, res.IS, res.IE, res.average_strain, 2, res.IT, COLUMN_STEP, res.strain50,
          res.strain100, res.strain200, cx.FOUR.NSTOK, cx.CINPT.TTLREF, cx.CINPT.TTLBRD});
  for (const std::string& label : res.members) report(cx.out, "2X A12", {label});
}

void voluminous_lines(const WarrenContext& cx, const SubsetResult& res) {
  report(cx.out,
         "'0 INTERCEPT ON A AXIS ' F7.3 ' INTERCEPT ON L AXIS ' F7.1 ' SLOPE OF L-S LINE ' "
         "F8.4 ' STEP SIZE, ANGS. ' F5.2 / ' A(L) COEFFICIENTS '",
         {res.B, res.DSIZE, res.SLOPE, COLUMN_STEP});
  std::vector<FmtValue> pairs;
  for (int k = 1; k <= cx.FOUR.NSTOK; ++k) {
    pairs.emplace_back(k);
    pairs.emplace_back(cx.SZDATA.AL(k));
  }
  report(cx.out, "(1X 12(I3 F7.4))", pairs);
}

// `line` is handed back as fitted, before the report's zeros.
SubsetResult evaluate(const WarrenContext& cx, Line& line) {
  const Table<float, 120>& AL = cx.SZDATA.AL;
  const Table<float, 120>& EPSL = cx.EMERG.EPSL;
  const int NSTOK = cx.FOUR.NSTOK;
  SubsetResult res;
  res.ISET = cx.EMERG.ISET;
  const Range r = initial_range(AL, NSTOK);
  res.IS = r.IS;
  res.IE = r.IE;
  line = initial_slope_line(AL, r);
  res.SLOPE = finite_or_zero(cx, line.SLOPE, "SLOPE OF THE INITIAL LINE");
  res.B = finite_or_zero(cx, line.B, "INTERCEPT OF THE INITIAL LINE");
  res.DSIZE = -res.B / std::min(res.SLOPE, SHALLOWEST);
  if (res.SLOPE > SHALLOWEST) res.flags.emplace_back("flat_initial_slope");
  cx.SZDATA.DSIZE = res.DSIZE;
  res.strain50 = EPSL(grid_index(50.0f));
  res.strain100 = EPSL(grid_index(100.0f));
  res.strain200 = EPSL(grid_index(200.0f));
  res.IT = size_index(res.DSIZE, NSTOK);
  res.average_strain = average_strain(EPSL, res.IT);
  for (int m = 1; m <= cx.EMERG.NSUB(res.ISET); ++m) {
    res.members.push_back(cx.EMERGC.LABELS(cx.EMERG.ISUB(m, res.ISET), 1));
  }
  for (int n = 1; n <= NSTOK; ++n) {
    res.AL.push_back(AL(n));
    res.EPSL.push_back(EPSL(n));
  }
  return res;
}

}  // namespace

// The subset for the results record: the figures the report prints as 0 or at the floor
// because their arithmetic overflowed are NaN there, and so is the size made from them.
SubsetResult recorded(const WarrenContext& cx, SubsetResult res, const Line& line) {
  const float none = std::numeric_limits<float>::quiet_NaN();
  if (!std::isfinite(line.SLOPE) || !std::isfinite(line.B)) {
    res.SLOPE = std::isfinite(line.SLOPE) ? line.SLOPE : none;
    res.B = std::isfinite(line.B) ? line.B : none;
    res.DSIZE = none;
  }
  for (const RunWarning* w : warnings_at(cx.results, cx.results.place)) {
    if (w->code != "strain_not_finite" || w->item < 1) continue;
    const std::size_t n = static_cast<std::size_t>(w->item);
    if (n <= res.EPSL.size()) res.EPSL[n - 1] = none;
    for (auto [at, figure] : {std::pair{50.0f, &res.strain50}, std::pair{100.0f, &res.strain100},
                              std::pair{200.0f, &res.strain200}}) {
      if (grid_index(at) == w->item) *figure = none;
    }
  }
  return res;
}

void DEFF(const WarrenContext& cx) {
  Line line;
  const SubsetResult res = evaluate(cx, line);
  result_block(cx, res);
  if (cx.IO.LVOLUM == 1) voluminous_lines(cx, res);
  cx.results.subsets.push_back(recorded(cx, res, line));
  if (cx.IO.LPLFCL == 1) PLTDEF(PlotContext::of(cx), res.SLOPE, res.B);
}

}  // namespace granul
