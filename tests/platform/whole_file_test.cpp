// Files written whole: new, over a longer or shorter file, and the failures they meet.
#include "platform/whole_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace granul {
namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ =
        fs::temp_directory_path() / ("granul-whole-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string bytes(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

// Whatever stood in the file before, it then holds exactly the new text.
TEST_F(WholeFileTest, TheFileHoldsTheTextAndNothingOfItsOldContent) {
  const std::string text = "group,id\nsize,1\n";
  const struct {
    const char* what;
    const char* old;  // nullptr: no file before
  } cases[] = {
      {"new", nullptr},
      {"longer before", "an old content, longer than the new text by far\nwith a second line\n"},
      {"shorter before", "old\n"},
      {"as long before", "GROUP,ID\nSIZE,9\n"},
      {"empty before", ""},
  };
  for (const auto& c : cases) {
    if (c.old != nullptr) std::ofstream(dir_ / "R.csv", std::ios::binary) << c.old;
    EXPECT_EQ(write_whole_file(path("R.csv"), text), 0) << c.what;
    EXPECT_EQ(bytes("R.csv"), text) << c.what;
    EXPECT_EQ(write_whole_file(path("R.csv"), ""), 0) << c.what;
    EXPECT_EQ(fs::file_size(dir_ / "R.csv"), 0u) << c.what;
    fs::remove(dir_ / "R.csv");
  }
}

TEST_F(WholeFileTest, FailuresGiveTheSystemsErrorNumber) {
  EXPECT_EQ(write_whole_file(path("missing/R.json"), "{}"), ENOENT);
  EXPECT_EQ(write_whole_file(dir_.string(), "{}"), EISDIR);
  EXPECT_EQ(write_whole_file(path("R.json") + std::string(1, '\0') + "x", "{}"), EINVAL);
  EXPECT_FALSE(fs::exists(dir_ / "R.json"));
  // A device that is always full takes nothing.
  if (fs::exists("/dev/full")) {
    EXPECT_EQ(write_whole_file("/dev/full", "{}"), ENOSPC);
  }
}

}  // namespace
}  // namespace granul
