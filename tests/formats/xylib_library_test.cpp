// xylib loaded at run time: the table filled from the real library, the reasons given when a
// library is missing or is not xylib, and the executable reading files through it.
#include "formats/xylib_library.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "support/tool_run.h"

namespace granul {
namespace {

TEST(XylibLibrary, LoadsEveryFunctionFromXylib) {
  const auto loaded = XYLIB.load();
  ASSERT_TRUE(std::holds_alternative<XylibLibrary>(loaded)) << std::get<std::string>(loaded);
  const XylibLibrary& x = std::get<XylibLibrary>(loaded);
  for (const void* f :
       {(const void*)x.load_file, (const void*)x.get_block, (const void*)x.count_columns,
        (const void*)x.count_rows, (const void*)x.get_data, (const void*)x.block_metadata,
        (const void*)x.dataset_metadata, (const void*)x.free_dataset}) {
    EXPECT_NE(f, nullptr);
  }
  EXPECT_EQ(&XYLIB.table("a.raw"), &XYLIB.table("b.uxd")) << "loaded once";
}

TEST(XylibLibrary, MissingOrWrongLibraryIsNamedWithTheLoadersReason) {
  struct Case {
    const char* soname;
    const char* reason;  // part of the loader's text
  };
  for (const Case& c : {Case{"libgranul-absent.so.9", "libgranul-absent.so.9: cannot open"},
                        Case{"libm.so.6", "undefined symbol: xylib_load_file"}}) {
    SCOPED_TRACE(c.soname);
    const auto loaded = XYLIB.load(c.soname);
    ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
    EXPECT_NE(std::get<std::string>(loaded).find(c.reason), std::string::npos)
        << std::get<std::string>(loaded);
    try {
      XYLIB.table_of(loaded, "scan.raw");
      ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()),
                "scan.raw: xylib could not be loaded: " + std::get<std::string>(loaded));
    }
  }
}

// The granul executable, linked without xylib, loads it itself for the RAW; the UXD is read by
// the project's own reader.
TEST(XylibLibrary, GranulImportsARawAndAUxd) {
  test::RunFolder dir;
  const std::string formats = std::string(GRANUL_SOURCE_DIR) + "/tests/data/formats/";
  const test::RunResult r =
      test::run_tool(dir.path(), {"import", "--reference", formats + "bruker_cu3au.raw",
                                  "--broadened", formats + "bruker_bt86.uxd"});
  // Each file's line, and under it that its counts came in less than 1 s per step.
  ASSERT_EQ(r.console.size(), 4u) << r.errors;
  // 3901 steps of 0.02 from 22; 2374 points from 3 to 40 as the UXD writes them.
  EXPECT_NE(r.console[0].find("(Bruker RAW, 3901 points, 22 to 100 degrees)"), std::string::npos)
      << r.console[0];
  EXPECT_NE(r.console[2].find("(Bruker UXD, 2374 points, 3 to 40 degrees)"), std::string::npos)
      << r.console[2];
  // Read, the pair stops at the first thing the import itself needs.
  EXPECT_EQ(r.errors, "granul import: give --cell with --hkl, or --peaks\n");
}

}  // namespace
}  // namespace granul
