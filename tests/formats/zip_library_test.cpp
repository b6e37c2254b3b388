// libzip loaded at run time: the table filled from the real library, the reasons given when a
// library is missing or is not libzip, and the executable reading zip containers with it.
#include "formats/zip_library.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "support/tool_run.h"

namespace granul {
namespace {

TEST(ZipLibrary, LoadsEveryFunctionFromLibzip) {
  const auto loaded = LIBZIP.load();
  ASSERT_TRUE(std::holds_alternative<ZipLibrary>(loaded)) << std::get<std::string>(loaded);
  const ZipLibrary& z = std::get<ZipLibrary>(loaded);
  for (const void* f :
       {(const void*)z.error_init, (const void*)z.error_fini, (const void*)z.error_strerror,
        (const void*)z.source_buffer_create, (const void*)z.source_free,
        (const void*)z.open_from_source, (const void*)z.discard, (const void*)z.strerror,
        (const void*)z.get_num_entries, (const void*)z.get_name, (const void*)z.name_locate,
        (const void*)z.stat_init, (const void*)z.stat, (const void*)z.fopen, (const void*)z.fread,
        (const void*)z.fclose}) {
    EXPECT_NE(f, nullptr);
  }
  EXPECT_EQ(&LIBZIP.table("a.rasx"), &LIBZIP.table("b.brml")) << "loaded once";
}

TEST(ZipLibrary, MissingOrWrongLibraryIsNamedWithTheLoadersReason) {
  struct Case {
    const char* soname;
    const char* reason;  // part of the loader's text
  };
  for (const Case& c : {Case{"libgranul-absent.so.9", "libgranul-absent.so.9: cannot open"},
                        Case{"libm.so.6", "undefined symbol: zip_error_init"}}) {
    SCOPED_TRACE(c.soname);
    const auto loaded = LIBZIP.load(c.soname);
    ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
    EXPECT_NE(std::get<std::string>(loaded).find(c.reason), std::string::npos)
        << std::get<std::string>(loaded);
    try {
      LIBZIP.table_of(loaded, "scan.rasx");
      ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()),
                "scan.rasx: libzip could not be loaded: " + std::get<std::string>(loaded));
    }
  }
}

// The granul executable, built apart from the libraries the tests link, loads libzip itself.
TEST(ZipLibrary, GranulReadsBothZipContainers) {
  test::RunFolder dir;
  const std::string formats = std::string(GRANUL_SOURCE_DIR) + "/tests/data/formats/";
  const test::RunResult r =
      test::run_tool(dir.path(), {"import", "--reference", formats + "rigaku_zno_counts.rasx",
                                  "--broadened", formats + "bruker_absorber.brml"});
  // Each file's line with one note under it: the RASX's 0.075 s per step, the BRML's absorption.
  ASSERT_EQ(r.console.size(), 4u) << r.errors;
  EXPECT_NE(r.console[0].find("(Rigaku RASX, 7001 points"), std::string::npos) << r.console[0];
  EXPECT_NE(r.console[2].find("(Bruker BRML, 2001 points"), std::string::npos) << r.console[2];
  // Read, the pair stops at the first thing the import itself needs.
  EXPECT_EQ(r.errors, "granul import: give --cell with --hkl, or --peaks\n");
}

}  // namespace
}  // namespace granul
