// Output folders resolved a folder at a time agree with the library's weakly_canonical, links,
// "." and "..", missing folders and trailing slashes included.
#include "batch/folder_resolver.h"

#include <gtest/gtest.h>

#include "support/e2e.h"

namespace granul::test {
namespace {

TEST(FolderResolver, AgreesWithWeaklyCanonical) {
  RunFolder dir;
  fs::create_directories(dir / "real/inner");
  fs::create_directory_symlink(dir / "real", dir / "link");
  fs::create_directory_symlink(dir / "real/inner", dir / "real/deep");
  fs::create_directory_symlink(dir / "nowhere", dir / "dangling");
  FolderResolver resolver;
  for (const char* folder :
       {"real", "link", "link/inner", "link/../real", "link/deep/..", "./real/./inner/",
        "missing/a/../b", "link/missing/x", "dangling", "dangling/x", "real//inner"}) {
    const std::string path = (dir.path() / folder).string();
    EXPECT_EQ(resolver.resolved(path), fs::weakly_canonical(path)) << folder;
  }
  // A folder named relative to the working folder is taken from there.
  EXPECT_EQ(resolver.resolved("rel/out"), fs::weakly_canonical(fs::current_path() / "rel/out"));
}

}  // namespace
}  // namespace granul::test
