// libzip loaded at run time: the table filled from the real library, and the reasons given
// when a library is missing or is not libzip.
#include "formats/zip_library.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace granul {
namespace {

TEST(ZipLibrary, LoadsEveryFunctionFromLibzip) {
  const auto loaded = load_zip_library(LIBZIP_SONAME);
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
  EXPECT_EQ(&zip_library("a.rasx"), &zip_library("b.brml")) << "loaded once";
}

TEST(ZipLibrary, MissingOrWrongLibraryIsNamedWithTheLoadersReason) {
  struct Case {
    const char* soname;
    const char* reason;  // part of the loader's text
  };
  for (const Case& c : {Case{"libgranul-absent.so.9", "libgranul-absent.so.9: cannot open"},
                        Case{"libm.so.6", "undefined symbol: zip_error_init"}}) {
    SCOPED_TRACE(c.soname);
    const auto loaded = load_zip_library(c.soname);
    ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
    EXPECT_NE(std::get<std::string>(loaded).find(c.reason), std::string::npos)
        << std::get<std::string>(loaded);
    try {
      loaded_zip_library(loaded, "scan.rasx");
      ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()),
                "scan.rasx: libzip could not be loaded: " + std::get<std::string>(loaded));
    }
  }
}

}  // namespace
}  // namespace granul
