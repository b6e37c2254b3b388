// An XML member of many tiny elements is refused before its tree is built (the tree costs some
// 64 bytes a node, sixteen times a "<a/>"), with the member and the limit named.
#include <gtest/gtest.h>

#include "support/e2e.h"
#include "support/peak_memory.h"
#include "support/zip_writer.h"

namespace granul::test {
namespace {

TEST(XmlLimits, ConditionsOfMillionsOfEmptyElementsAreRefusedBeforeTheirTree) {
  RunFolder f;
  {  // made and let go before the run, so that the measured child shares none of it
    std::string conditions = "<r>";
    for (int i = 0; i < 5'000'000; ++i) conditions += "<a/>";  // 20 MB
    conditions += "</r>";
    write_zip(f / "hostile.rasx", {{"Data0/Profile0.txt", "10.00 100\n10.01 101\n"},
                                   {"Data0/MesurementConditions0.xml", conditions}});
  }
  const MeasuredRun r =
      run_measured(f.path(), {"import", "--reference", "hostile.rasx", "--broadened",
                              "hostile.rasx", "--as", "R", "B", "--peaks", "10:a"});
  EXPECT_EQ(r.status, 2) << r.errors;
  EXPECT_NE(r.errors.find("hostile.rasx (Data0/MesurementConditions0.xml): its XML holds 5000002 "
                          "tags, more than the limit of 2000000"),
            std::string::npos)
      << r.errors;
  // The member once (20 MB) and the program; its tree would be some 320 MB.
  if (PEAK_IS_THE_PROGRAMS) {
    EXPECT_LT(r.peak_kib, 60 * 1024);
  }
}

}  // namespace
}  // namespace granul::test
