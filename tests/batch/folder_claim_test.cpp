// The claim of an output folder: one holder at a time, the lock file gone once it is released,
// and a lock file left behind by a holder that died blocks no one.
#include "batch/folder_claim.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/e2e.h"

namespace granul::test {
namespace {

TEST(FolderClaim, OneHolderAtATimeAndNothingLeftBehind) {
  RunFolder dir;
  const fs::path folder = dir / "out" / "s1";  // made by the claim
  auto first = std::make_unique<FolderClaim>(folder);
  EXPECT_EQ(first->state(), FolderClaim::HELD) << first->error();
  EXPECT_TRUE(fs::exists(folder / CLAIM_FILE));
  {
    // flock refuses a second open file of the same process as it refuses another process.
    const FolderClaim second(folder);
    EXPECT_EQ(second.state(), FolderClaim::TAKEN);
  }
  EXPECT_TRUE(fs::exists(folder / CLAIM_FILE));  // the refused claim removed nothing
  first.reset();
  EXPECT_FALSE(fs::exists(folder / CLAIM_FILE));
  EXPECT_EQ(FolderClaim(folder).state(), FolderClaim::HELD);
}

TEST(FolderClaim, AStaleLockFileIsTakenOverAndAFolderThatCannotBeMadeIsNamed) {
  RunFolder dir;
  fs::create_directories(dir / "stale");
  dir.write("stale/" + std::string(CLAIM_FILE), {"left by a batch that was killed"});
  EXPECT_EQ(FolderClaim(dir / "stale").state(), FolderClaim::HELD);
  EXPECT_FALSE(fs::exists(dir / "stale" / CLAIM_FILE));

  dir.write("plain", {"a file where the folder would go"});
  const FolderClaim blocked(dir / "plain" / "s1");
  EXPECT_EQ(blocked.state(), FolderClaim::FAILED);
  EXPECT_NE(blocked.error().find((dir / "plain" / "s1").string()), std::string::npos)
      << blocked.error();
}

}  // namespace
}  // namespace granul::test
