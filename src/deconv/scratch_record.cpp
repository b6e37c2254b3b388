// The scratch record's layout, in one place for the writer and the reader.
//
// Written:                                       Read back:
//   ' REFLECTION ' A12                             12X A12
//   ' CENTER  FULL W 1/2 MAX  SUM FCOEF    ...'    1X
//   1X F8.5 6E12.5                                 1X F8.5 6E12.5
//   1X 3I6 2E14.6 E12.5                            1X 3I6 2E14.6 E12.5
//   8E14.6                                         1X 8E14.6
//   ' NUMBER OF COEFFICIENTS FOLLOWED BY FCOEF' I4  41X I4
//   ( 1X 6E13.6 )                                  ( 1X 6E13.6 )
// Line 5 is read one column to the right of where it is written: every E14.6 value begins with
// a blank, so each field read holds one whole number and a blank, and blanks are ignored.
#include "deconv/scratch_record.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "platform/errors.h"
#include "platform/fixed_format.h"

namespace granul {

namespace {

constexpr int PER_LINE = 6;                      // coefficients per line
constexpr int MOST = Table<float, 120>::size();  // coefficients a record can hold

// The next line and the values it holds under `layout`; nothing at the end of the file.
std::optional<std::vector<FmtValue>> next_line(Units& units, int unit, std::string_view layout) {
  const std::optional<std::string> line = units.read(unit);
  if (!line) return std::nullopt;
  return read_record(layout, *line, units.name(unit), units.line_number(unit));
}

float real(const FmtValue& v) { return std::get<float>(v); }

}  // namespace

void write_scratch_record(Units& units, int unit, const ScratchRecord& rec) {
  static const Layout HEAD(
      "' REFLECTION ' A12 / ' CENTER  FULL W 1/2 MAX  SUM FCOEF    INTEGRAL BREDTH' / "
      "1X F8.5 6E12.5 / 1X 3I6 2E14.6 E12.5 / 8E14.6 / "
      "' NUMBER OF COEFFICIENTS FOLLOWED BY FCOEF' I4");
  static const Layout COEFFICIENTS("( 1X 6E13.6 )");
  const auto write = [&](const std::string& line) { units.write(unit, line); };
  std::string line;
  write_lines(HEAD, {rec.HKLLAB, rec.SCEN,   rec.FWHMU, rec.SPSMU,  rec.BINTU, rec.STHL,
                     rec.CTHL,   rec.DLSTEP, rec.NPTS,  rec.NFFT,   rec.NHALF, rec.DAMP,
                     rec.EXPON,  rec.SMOMU,  rec.SBEG,  rec.SDEL,   rec.TTBEG, rec.TTEND,
                     rec.DELTT,  rec.THBEG,  rec.THEND, rec.DTHETA, rec.K},
              write, line);
  const int K = std::min(rec.K, MOST);
  if (K <= 0) return;  // K = 0: no coefficient line at all
  std::array<FmtArg, MOST> coefficients{};
  for (int n = 1; n <= K; ++n) coefficients[static_cast<std::size_t>(n - 1)] = rec.FCOEF(n);
  write_lines(COEFFICIENTS,
              std::span<const FmtArg>(coefficients.data(), static_cast<std::size_t>(K)), write,
              line);
}

std::optional<ScratchRecord> read_scratch_record(Units& units, int unit) {
  ScratchRecord rec;
  const auto l1 = next_line(units, unit, "12X A12");
  if (!l1) return std::nullopt;
  rec.HKLLAB = std::get<std::string>((*l1)[0]);
  if (!units.read(unit)) return std::nullopt;  // the heading line
  const auto l3 = next_line(units, unit, "1X F8.5 6E12.5");
  if (!l3) return std::nullopt;
  float* const line3[] = {&rec.SCEN, &rec.FWHMU, &rec.SPSMU, &rec.BINTU,
                          &rec.STHL, &rec.CTHL,  &rec.DLSTEP};
  for (int i = 0; i < 7; ++i) *line3[i] = real((*l3)[static_cast<std::size_t>(i)]);
  const auto l4 = next_line(units, unit, "1X 3I6 2E14.6 E12.5");
  if (!l4) return std::nullopt;
  rec.NPTS = std::get<int>((*l4)[0]);
  rec.NFFT = std::get<int>((*l4)[1]);
  rec.NHALF = std::get<int>((*l4)[2]);
  rec.DAMP = real((*l4)[3]);
  rec.EXPON = real((*l4)[4]);
  rec.SMOMU = real((*l4)[5]);
  const auto l5 = next_line(units, unit, "1X 8E14.6");
  if (!l5) return std::nullopt;
  float* const line5[] = {&rec.SBEG,  &rec.SDEL,  &rec.TTBEG, &rec.TTEND,
                          &rec.DELTT, &rec.THBEG, &rec.THEND, &rec.DTHETA};
  for (int i = 0; i < 8; ++i) *line5[i] = real((*l5)[static_cast<std::size_t>(i)]);
  const auto l6 = next_line(units, unit, "41X I4");
  if (!l6) return std::nullopt;
  rec.K = std::get<int>((*l6)[0]);
  if (rec.K > MOST) {
    throw InputError(units.name(unit) + " line " + std::to_string(units.line_number(unit)) +
                     ", columns 42-45 (number of coefficients): '" + std::to_string(rec.K) +
                     "' is more than " + std::to_string(MOST));
  }
  for (int n = 1; n <= rec.K;) {
    const auto values = next_line(units, unit, "1X 6E13.6");
    if (!values) return std::nullopt;
    for (int i = 0; i < PER_LINE && n <= rec.K; ++i, ++n) {
      rec.FCOEF(n) = real((*values)[static_cast<std::size_t>(i)]);
    }
  }
  return rec;
}

}  // namespace granul
