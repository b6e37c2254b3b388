// Names typed with or without their extension.
#include "platform/file_names.h"

#include <gtest/gtest.h>

namespace granul {
namespace {

TEST(FileNames, TheExtensionIsDroppedInAnyCapitalsAndOnlyAtTheEnd) {
  struct Case {
    const char* typed;
    const char* extension;
    const char* name;
  };
  const Case cases[] = {
      {"SI", ".IDL", "SI"},
      {"SI.IDL", ".IDL", "SI"},
      {"data/SI.idl", ".IDL", "data/SI"},
      {"ZNO1.Gin", ".GIN", "ZNO1"},
      {"SI.GIN", ".IDL", "SI.GIN"},      // another extension stays
      {"SI.IDL.IDL", ".IDL", "SI.IDL"},  // once
      {"IDL", ".IDL", "IDL"},            // a name, not an extension
      {".IDL", ".IDL", ".IDL"},          // nothing would be left
      {"", ".GIN", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(without_extension(c.typed, c.extension), c.name);
  }
}

}  // namespace
}  // namespace granul
