// The scratch record: its columns as written, and the round trip through the reader layout,
// including negative values on the line that is read one column to the right, and a record
// without coefficients followed by another record.
#include "deconv/scratch_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace granul {
namespace {

constexpr int LUSCR = 13;

// Values with no more digits than their fields show, so each one reads back as the same float.
ScratchRecord sample(const std::string& label, int K) {
  ScratchRecord r;
  r.HKLLAB = label;
  r.SCEN = 0.61234f;  // F8.5
  r.FWHMU = 0.012345f;
  r.SPSMU = -0.0054321f;
  r.BINTU = 0.012346f;
  r.STHL = 0.30617f;
  r.CTHL = 0.61972f;
  r.DLSTEP = 47.123f;
  r.NPTS = 401;
  r.NFFT = 512;
  r.NHALF = 256;
  r.DAMP = -20.0f;
  r.EXPON = 2.5f;
  r.SMOMU = 0.011111f;
  r.SBEG = 0.40547f;
  r.SDEL = -1.23456e-5f;  // negative values on line 5: the widest E14.6 form
  r.TTBEG = 36.4f;
  r.TTEND = 38.4f;
  r.DELTT = 0.01f;
  r.THBEG = -0.31765f;
  r.THEND = 0.335103f;
  r.DTHETA = 8.72665e-5f;
  r.K = K;
  // 1 - n/64, signs alternating: at most six digits after the point.
  for (int n = 1; n <= K; ++n) r.FCOEF(n) = (n % 2 == 0 ? -1.0f : 1.0f) * (1.0f - n / 64.0f);
  return r;
}

void expect_same(const ScratchRecord& a, const ScratchRecord& b) {
  EXPECT_EQ(a.HKLLAB, b.HKLLAB);
  const std::vector<float> fa = {a.SCEN,   a.FWHMU, a.SPSMU, a.BINTU, a.STHL,  a.CTHL,
                                 a.DLSTEP, a.DAMP,  a.EXPON, a.SMOMU, a.SBEG,  a.SDEL,
                                 a.TTBEG,  a.TTEND, a.DELTT, a.THBEG, a.THEND, a.DTHETA};
  const std::vector<float> fb = {b.SCEN,   b.FWHMU, b.SPSMU, b.BINTU, b.STHL,  b.CTHL,
                                 b.DLSTEP, b.DAMP,  b.EXPON, b.SMOMU, b.SBEG,  b.SDEL,
                                 b.TTBEG,  b.TTEND, b.DELTT, b.THBEG, b.THEND, b.DTHETA};
  EXPECT_EQ(fa, fb);
  EXPECT_EQ(a.NPTS, b.NPTS);
  EXPECT_EQ(a.NFFT, b.NFFT);
  EXPECT_EQ(a.NHALF, b.NHALF);
  ASSERT_EQ(a.K, b.K);
  for (int n = 1; n <= a.K; ++n) EXPECT_EQ(a.FCOEF(n), b.FCOEF(n)) << "FCOEF " << n;
}

TEST(ScratchRecord, ColumnsAsWritten) {
  Units units;
  units.open_memory(LUSCR, "S.SCR");
  write_scratch_record(units, LUSCR, sample("   1   1   1", 13));
  const std::vector<std::string>& l = units.lines(LUSCR);
  ASSERT_EQ(l.size(), 9u);  // 13 coefficients: lines of 6, 6 and 1
  EXPECT_EQ(l[0], " REFLECTION    1   1   1");
  EXPECT_EQ(l[1], " CENTER  FULL W 1/2 MAX  SUM FCOEF    INTEGRAL BREDTH");
  EXPECT_EQ(l[2],
            "  0.61234 0.12345E-01-0.54321E-02 0.12346E-01 0.30617E+00 0.61972E+00 0.47123E+02");
  EXPECT_EQ(l[3], "    401   512   256 -0.200000E+02  0.250000E+01 0.11111E-01");
  EXPECT_EQ(l[4],
            "  0.405470E+00 -0.123456E-04  0.364000E+02  0.384000E+02  0.100000E-01"
            " -0.317650E+00  0.335103E+00  0.872665E-04");
  EXPECT_EQ(l[5], " NUMBER OF COEFFICIENTS FOLLOWED BY FCOEF  13");
  EXPECT_EQ(l[6].size(), 1u + 6 * 13);
  EXPECT_EQ(l[6].substr(0, 27), "  0.984375E+00-0.968750E+00");
  EXPECT_EQ(l[7].size(), 1u + 6 * 13);
  EXPECT_EQ(l[8], "  0.796875E+00");  // 1 - 13/64
}

TEST(ScratchRecord, LineCountsByNumberOfCoefficients) {
  for (const auto& [K, lines] : std::vector<std::pair<int, std::size_t>>{
           {0, 6}, {1, 7}, {6, 7}, {7, 8}, {13, 9}, {120, 26}}) {
    SCOPED_TRACE("K = " + std::to_string(K));
    Units units;
    units.open_memory(LUSCR, "S.SCR");
    write_scratch_record(units, LUSCR, sample("   2   0   0", K));
    EXPECT_EQ(units.lines(LUSCR).size(), lines);
  }
}

TEST(ScratchRecord, ReadsBackUnchanged) {
  // Three records in a row; the one without coefficients must not take the next label line.
  Units units;
  units.open_memory(LUSCR, "S.SCR");
  const std::vector<ScratchRecord> written = {sample("   1   1   1", 13), sample("   2   0   0", 0),
                                              sample("   2   2   0", 6)};
  for (const ScratchRecord& r : written) write_scratch_record(units, LUSCR, r);
  units.rewind(LUSCR);
  for (const ScratchRecord& r : written) {
    SCOPED_TRACE(r.HKLLAB);
    const std::optional<ScratchRecord> back = read_scratch_record(units, LUSCR);
    ASSERT_TRUE(back.has_value());
    expect_same(*back, r);
  }
  EXPECT_FALSE(read_scratch_record(units, LUSCR).has_value());  // the end of the file
}

TEST(ScratchRecord, RecordCutShort) {
  Units units;
  units.open_memory(LUSCR, "S.SCR");
  write_scratch_record(units, LUSCR, sample("   1   1   1", 13));
  std::vector<std::string> lines = units.lines(LUSCR);
  for (std::size_t keep : {std::size_t{1}, std::size_t{5}, std::size_t{6}, std::size_t{8}}) {
    SCOPED_TRACE("lines kept: " + std::to_string(keep));
    units.open_memory(LUSCR, "S.SCR",
                      std::vector<std::string>(lines.begin(), lines.begin() + keep));
    EXPECT_FALSE(read_scratch_record(units, LUSCR).has_value());
  }
}

TEST(ScratchRecord, UnreadableNumberIsAnInputError) {
  Units units;
  units.open_memory(LUSCR, "S.SCR");
  write_scratch_record(units, LUSCR, sample("   1   1   1", 0));
  std::vector<std::string> lines = units.lines(LUSCR);
  lines[3].replace(1, 6, "   4x1");  // NPTS
  units.open_memory(LUSCR, "S.SCR", lines);
  try {
    read_scratch_record(units, LUSCR);
    FAIL() << "no InputError";
  } catch (const InputError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("S.SCR"), std::string::npos) << what;
    EXPECT_NE(what.find("line 4"), std::string::npos) << what;
    EXPECT_NE(what.find("4x1"), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace granul
