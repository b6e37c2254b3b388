// The seven plot clients: the points, scale and texts of each plot, handed to PRNPLT.
#include "plot/clients.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <stdexcept>
#include <vector>

#include "plot/plot_engine.h"
#include "profile/least_squares.h"

namespace granul {

namespace {

constexpr int REFERENCE_UNIT = 10;
constexpr int BROADENED_UNIT = 11;
constexpr float DELTA_L = 10.0f;         // angstrom, column-length step of the size-strain grid
constexpr float SEED = 1.0e6f;           // seeds the searches for a least and a largest value
constexpr float RAW_FLOOR = -10.0f;      // the raw plots reach down to at least this
constexpr float STRAIN_CEILING = 0.01f;  // strains above it are shown as it
constexpr float SIZE_HEADROOM = 1.02f;   // the size plot reaches 2 % above A(1)
constexpr int SUBSET_LABELS = 4;         // members named in the strain plot's label

// Entries first..first+count-1 of a one-based table, as the engine takes them.
template <int N>
std::span<const float> entries(const Table<float, N>& t, int first, int count) {
  if (first < 1 || count < 0 || first - 1 + count > N) {
    throw std::out_of_range("plot points " + std::to_string(first) + ".." +
                            std::to_string(first - 1 + count) + " outside 1.." + std::to_string(N));
  }
  return {t.data() + (first - 1), static_cast<std::size_t>(count)};
}

struct Scale {
  float XMIN, XMAX, YMIN, YMAX;
};

struct Texts {
  std::string title, xlab, ylab;
  int LT, LX, LY;
};

struct Points {
  std::span<const float> x, y;
  int n = 0;
};

// Every client draws through here: the plot-data and plot units and the two file names.
void draw(const PlotContext& cx, const Scale& s, const Points& f1, const Points& f2,
          const Texts& t) {
  PRNPLT(cx.units, cx.IO.LUEXP, cx.IO.LUPLT, s.XMIN, s.XMAX, s.YMIN, s.YMAX, f1.x, f1.y, f1.n,
         t.title, t.xlab, t.ylab, f2.x, f2.y, f2.n, t.LT, t.LX, t.LY, cx.FILNAM.FNREF,
         cx.FILNAM.FNBRD);
}

float least(std::span<const float> v, float seed) {
  for (const float x : v) seed = std::min(seed, x);
  return seed;
}

float largest(std::span<const float> v, float seed) {
  for (const float x : v) seed = std::max(seed, x);
  return seed;
}

// Abscissae of a profile of NE points (NE even) drawn about its centroid C (steps from 0):
// point NE/2 + i at TT0 + (C + i) * step and point NE/2 + 1 - i at TT0 + (C - i) * step, so
// the middle of the array stands at the centroid.
void about_centroid(Table<float, 2050>& X, int NE, float TT0, float C, float step) {
  const int half = NE / 2;
  for (int i = 1; i <= half; ++i) {
    const float fi = static_cast<float>(i);
    X(half + i) = TT0 + (C + fi) * step;
    X(half + 1 - i) = TT0 + (C - fi) * step;
  }
}

// A straight line drawn as its two end points.
struct Line {
  std::array<float, 2> x{}, y{};
  Points points() const { return {x, y, 2}; }
};

Line fitted_line(float SLOPE, float B, float XE) { return {{0.0f, XE}, {B, SLOPE * XE + B}}; }

}  // namespace

void PLTRAW(const PlotContext& cx, int IUNIT) {
  if (IUNIT != REFERENCE_UNIT && IUNIT != BROADENED_UNIT) {
    throw std::invalid_argument("PLTRAW: unit " + std::to_string(IUNIT) + " is no pattern file");
  }
  const bool reference = IUNIT == REFERENCE_UNIT;
  const RecordRECRD7& g = cx.RECRD7;
  const int NPTS = cx.RECRD9.NPTS;
  const int NE = NPTS - NPTS % 2;  // an odd scan loses its last point
  const Table<float, 2048>& Y = reference ? cx.RECRD9.REFY : cx.RECRD9.BROY;
  about_centroid(cx.FOUR.WORK, NE, g.TTBEG, reference ? cx.IO.CENR : cx.IO.CENB, g.DELTT);

  // Both scans of a pair share the window about the reference centroid, as wide as the widest
  // scan of the run.
  const float CR = cx.IO.CENR;
  const float H2 = static_cast<float>(NPTS / 2);
  const float MARG = (cx.IO.TTSPAN - (g.TTEND - g.TTBEG)) * 0.5f;
  const Points f1{entries(cx.FOUR.WORK, 1, NE), entries(Y, 1, NE), NE};
  const Scale s{g.TTBEG + (CR - H2) * g.DELTT - MARG, g.TTBEG + (CR + H2) * g.DELTT + MARG,
                least(f1.y, RAW_FLOOR), largest(f1.y, -SEED)};
  const std::string& short_title = reference ? cx.CINPT.TTLREF : cx.CINPT.TTLBRD;
  const Texts t{format_line("'  ' A9 ' REFLECTION FOR ' A6 ' '",
                            {std::string(reference ? "REFERENCE" : "BROADENED"), short_title}),
                format_line("'TWO-THETA   REFLECTION (' A12 ')   '", {cx.CRCRD7.HKLLAB}),
                format_line("' REFLECTION INTENSITY OF ' A12 '   '", {cx.CRCRD7.HKLLAB}),
                34,
                40,
                40};
  draw(cx, s, f1, {}, t);
}

void PLTUFO(const PlotContext& cx) {
  const RecordRECRD7& g = cx.RECRD7;
  const int N = cx.EMERG.NFFT;
  const int NE = N - N % 2;
  // The unfolded profile fills the Fourier table: NPTS scan steps over N table steps.
  const float step = static_cast<float>(cx.RECRD9.NPTS) * g.DELTT / static_cast<float>(N);
  about_centroid(cx.FOUR.WORK, NE, g.TTBEG, cx.CNTRD.XCENU, step);
  const Points f1{entries(cx.FOUR.WORK, 1, NE), entries(cx.RECRD9.REFY, 1, NE), NE};
  const Scale s{g.TTBEG, g.TTEND, least(f1.y, SEED), largest(f1.y, -SEED)};
  const std::string& label = cx.EMERGC.LABELS(cx.IO.IREF, 1);
  const Texts t{format_line("' UNFOLDED ' A6 '  LESS ' A6 ' '", {cx.CINPT.TTLBRD, cx.CINPT.TTLREF}),
                format_line("'TWO-THETA   REFLECTION PAIR (' A12 '  ) '", {label}),
                format_line("' RESIDUE DUE TO BROADENING' A12 '  '", {label}),
                30,
                45,
                40};
  draw(cx, s, f1, {}, t);
}

void PLTFCO(const PlotContext& cx) {
  const int NCOEF = cx.EMERG.NCOEF(cx.IO.IREF);
  const int NMAG = std::min(cx.EMERG.NMAG, MAXCOF);
  Table<float, 2050>& X = cx.FOUR.WORK;
  for (int k = 1; k <= std::max(NCOEF, NMAG); ++k) X(k) = static_cast<float>(k - 1);
  const Points f1{entries(X, 1, NCOEF), entries(cx.FOUR.FCOEF, 1, NCOEF), NCOEF};
  const int n2 = std::max(NMAG, 0);
  const Points f2{entries(X, 1, n2), entries(cx.EMERG.STKMAG, 1, n2), n2};
  // The vertical range follows the unfolded coefficients alone; the moduli may leave it.
  const Scale s{0.0f, static_cast<float>(std::max(24, NCOEF - 1)), least(f1.y, SEED),
                largest(f1.y, -SEED)};
  draw(cx, s, f1, f2, {" FROM PLTFCO", " 1/d  ", " Stokes coef.   ", 12, 6, 16});
}

void PLTBMO(const PlotContext& cx, const Table<float, 100>& X, const Table<float, 100>& Y, int N,
            const Table<float, 4>& SC, const std::string& XLAB, const std::string& YLAB,
            const std::string& PTITLE, float SLOPE, float B, const std::string& /*TTLREF*/,
            const std::string& /*TTLBRD*/) {
  const Points f1{entries(X, 1, N), entries(Y, 1, N), N};
  const Line line = fitted_line(SLOPE, B, largest(f1.x, 0.0f));
  draw(cx, {SC(1), SC(2), SC(3), SC(4)}, f1, line.points(), {PTITLE, XLAB, YLAB, 25, 25, 25});
}

void PLTBMC(const PlotContext& cx) {
  const int n = cx.INPT.NREFS;
  Table<float, 100> x, y, v(1.0f);
  for (int j = 1; j <= n; ++j) x(j) = cx.EMERG.S2REF(j);
  const float XE = largest(entries(x, 1, n), 0.0f);
  const Texts texts{"",
                    format_line("' (1/D)**2  ' A6 ' ' A6 ' '", {cx.CINPT.TTLREF, cx.CINPT.TTLBRD}),
                    "   FCOEF OF REFLECTIONS  ",
                    25,
                    25,
                    25};
  for (int k = 1; k <= 3; ++k) {
    for (int j = 1; j <= n; ++j) y(j) = cx.EMERG.FCL(k, j);
    float SLOPE = 0, B = 0, VSLOPE = 0, VB = 0;
    SOLVE(cx.out, x, y, v, n, SLOPE, B, VSLOPE, VB);
    Texts t = texts;
    t.title = format_line("'FCOEF AT \"L\" =  ' F7.2 'A.'", {cx.IO.PLOTL(k)});
    const Points f1{entries(x, 1, n), entries(y, 1, n), n};
    draw(cx, {0.0f, XE, -0.2f, 1.0f}, f1, fitted_line(SLOPE, B, XE).points(), t);
  }
}

void PLTEPZ(const PlotContext& cx) {
  // Column lengths in WORK(1..), strains in WORK(121..).
  Table<float, 2050>& W = cx.FOUR.WORK;
  int n = 0;
  for (int i = 1; i <= cx.FOUR.NSTOK; ++i) {
    const float eps = cx.EMERG.EPSL(i);
    if (!(eps > 0.0f)) continue;  // L = 0 carries no strain
    ++n;
    W(n) = static_cast<float>(i - 1) * DELTA_L;
    W(MAXCOF + n) = std::min(eps, STRAIN_CEILING);
  }
  const Points f1{entries(W, 1, n), entries(W, MAXCOF + 1, n), n};
  const Scale s{0.0f, largest(f1.x, -SEED), 0.0f, STRAIN_CEILING};

  const int set = cx.EMERG.ISET;
  std::vector<FmtValue> members;
  for (int m = 1; m <= std::min(cx.EMERG.NSUB(set), SUBSET_LABELS); ++m) {
    members.emplace_back(cx.EMERGC.LABELS(cx.EMERG.ISUB(m, set), 1));
  }
  const std::string ylab =
      pad(format_line("' ROOT MEAN EPSILON-STRAIN FOR: ' 4A12", members), PLOT_TEXT);
  const Texts t{
      format_line("' <EPSILON(L)**2>**(1/2) ' A6 '/' A6 ' '", {cx.CINPT.TTLREF, cx.CINPT.TTLBRD}),
      " COLUMN LENGTH L(N) IN ANGSTROMS     ",
      ylab,
      38,
      37,
      80};
  draw(cx, s, f1, {}, t);
}

void PLTDEF(const PlotContext& cx, float SLOPE, float B) {
  const int NSTOK = cx.FOUR.NSTOK;
  Table<float, 2050>& X = cx.FOUR.WORK;
  for (int i = 1; i <= NSTOK; ++i) X(i) = static_cast<float>(i - 1) * DELTA_L;
  const Points f1{entries(X, 1, NSTOK), entries(cx.SZDATA.AL, 1, NSTOK), NSTOK};

  // The initial-slope line meets the L axis at -B/SLOPE, kept within the plotted lengths; a
  // level line (or no number) ends at the last column length.
  const float LAST = static_cast<float>(std::max(NSTOK - 1, 0)) * DELTA_L;
  float XE = SLOPE == 0.0f ? LAST : -B / SLOPE;
  XE = std::isnan(XE) ? LAST : std::clamp(XE, 0.0f, LAST);
  const Line line{{0.0f, XE}, {B, 0.0f}};

  const Scale s{0.0f, static_cast<float>(NSTOK + 20) * DELTA_L, 0.0f,
                SIZE_HEADROOM * cx.SZDATA.AL(1)};
  const Texts t{format_line("' CRYSTALLITE SIZE ' A6 ' ' A6", {cx.CINPT.TTLREF, cx.CINPT.TTLBRD}),
                " COLUMN LENGTH L(N) IN ANGSTROMS   ",
                " SIZE COEFFICIENT A   ",
                31,
                35,
                22};
  draw(cx, s, f1, line.points(), t);
}

}  // namespace granul
