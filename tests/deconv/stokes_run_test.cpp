// The bundled example with the Stokes method: every reflection gets its "UNF" row (or, with
// voluminous output, the detailed paragraph) and a scratch record.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "deconv/scratch_record.h"
#include "support/e2e.h"
#include "support/in_process_run.h"

namespace granul::test {
namespace {

const fs::path EXAMPLES = fs::path(GRANUL_SOURCE_DIR) / "examples";

struct Reflection {
  std::string label;
  double voigt;  // breadth of the broadening put into the example, degrees two-theta
};

// The six windows in file order, with the Voigt integral breadths of the example's model.
const std::vector<Reflection> REFLECTIONS = {{"   1   0   0", 0.3762}, {"   1   1   0", 0.3980},
                                             {"   1   1   1", 0.4192}, {"   2   0   0", 0.4404},
                                             {"   2   2   0", 0.5284}, {"   2   2   2", 0.6316}};

void copy_example(const RunFolder& dir, bool voluminous) {
  for (const char* name : {"LAB6.IDL", "LAB6NC.IDL"}) dir.copy_example(name);
  std::vector<std::string> gin = read_lines(EXAMPLES / "LAB6.GIN");
  for (std::string& line : gin) {
    if (line.rfind("O ", 0) == 0 && voluminous) line[18] = 'Y';  // column 19: LVOLUM
  }
  dir.write("LAB6.GIN", gin);
}

TEST(StokesRun, UnfoldedRowOfEveryReflection) {
  RunFolder dir;
  copy_example(dir, false);
  const RunResult r = dir.run(read_lines(EXAMPLES / "answers.txt"));
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::vector<std::string> report = dir.lines("LAB6LAB6NC.GPN");
  int at = 0;
  for (const Reflection& refl : REFLECTIONS) {
    SCOPED_TRACE(refl.label);
    std::size_t from = static_cast<std::size_t>(at);
    int bro = -1;
    for (std::size_t i = from; i < report.size() && bro < 0; ++i) {
      if (report[i].rfind(" " + refl.label + " BRO", 0) == 0) bro = static_cast<int>(i);
    }
    ASSERT_GE(bro, 0);
    at = find_line(report, report[static_cast<std::size_t>(bro) - 3],  // the heading again
                   static_cast<std::size_t>(bro) + 1);
    ASSERT_GE(at, 0);
    const std::string& row = report.at(static_cast<std::size_t>(at) + 2);
    ASSERT_EQ(row.substr(0, 18), " " + refl.label + "  UNF");
    ASSERT_EQ(row.size(), 115u);  // every column filled, NCOEF, DAMP and POWER included
    EXPECT_EQ(row.find('*'), std::string::npos);
    std::istringstream in(row.substr(18));
    double tt, area, bint, fwhm, spsm, bcos, fcos, scos, smom, damp, power;
    int ncoef;
    in >> tt >> area >> bint >> fwhm >> spsm >> bcos >> fcos >> scos >> smom >> ncoef >> damp >>
        power;
    ASSERT_TRUE(in);
    // The reference broadening is removed: near the model's own breadth, below the broadened.
    EXPECT_GT(bint, 0.6 * refl.voigt);
    EXPECT_LT(bint, 1.1 * refl.voigt);
    EXPECT_GE(ncoef, 4);
    EXPECT_LE(ncoef, 63);  // 60 coefficients asked for, three beyond the limit
    EXPECT_GE(power, 0.25);
    EXPECT_LE(power, 6.0);
  }
}

TEST(StokesRun, VoluminousOutputPrintsTheParagraphInstead) {
  RunFolder dir;
  copy_example(dir, true);
  const RunResult r = dir.run(read_lines(EXAMPLES / "answers.txt"));
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::vector<std::string> report = dir.lines("LAB6LAB6NC.GPN");
  int at = 0;
  for (const Reflection& refl : REFLECTIONS) {
    at = find_line(report,
                   " UNFOLDED PEAK FOR THE " + refl.label + " REFERENCE-BROADENED REFLECTION PAIR.",
                   static_cast<std::size_t>(at));
    ASSERT_GE(at, 0) << refl.label;
  }
  for (const std::string& line : report) EXPECT_EQ(line.find("  UNF "), std::string::npos);
}

TEST(StokesRun, ScratchRecordOfEveryReflection) {
  // The run's phases up to the end of the pipeline, in this process, so that the scratch file
  // can be read before the end of the run deletes it.
  RunFolder dir;
  copy_example(dir, false);
  const WorkingFolder in_run_folder(dir.path());
  std::istringstream answers("LAB6\nLAB6NC\nY\nY\nLAB6\n");
  std::ostringstream console;
  auto rs = run_through_pipeline(answers, console);
  ASSERT_EQ(rs->INPT.NREFS, 6);
  for (int r = 1; r <= 6; ++r) {
    const Reflection& refl = REFLECTIONS[static_cast<std::size_t>(r - 1)];
    SCOPED_TRACE(refl.label);
    const std::optional<ScratchRecord> rec = read_scratch_record(rs->units, rs->IO.LUSCR);
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(rec->HKLLAB, refl.label);
    EXPECT_EQ(rec->NFFT, 256);
    EXPECT_EQ(rec->NHALF, 128);
    EXPECT_EQ(rec->K, rs->EMERG.NCOEF(r));
    EXPECT_FLOAT_EQ(rec->FCOEF(1), 1.0f);  // the zeroth coefficient of the unfolded profile
    // E14.6 keeps six digits: within half a unit of the sixth.
    EXPECT_NEAR(rec->DAMP, rs->EMERG.DAMPR(r), 5e-6 * std::fabs(rs->EMERG.DAMPR(r)));
    EXPECT_NEAR(rec->EXPON, rs->EMERG.EXPNR(r), 5e-6 * rs->EMERG.EXPNR(r));
  }
  EXPECT_FALSE(read_scratch_record(rs->units, rs->IO.LUSCR).has_value());
}

}  // namespace
}  // namespace granul::test
