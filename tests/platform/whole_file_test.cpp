// Files written whole: new, over a longer or shorter file, and the failures they meet.
#include "platform/whole_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/errors.h"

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

std::vector<std::string> entries_of(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A link in an output's place is replaced by the new file; what it pointed to stays as it was.
TEST_F(WholeFileTest, SeveralFilesReplaceALinkInTheirPlaceAndLeaveNoTemporaryName) {
  std::ofstream(dir_ / "target.txt", std::ios::binary) << "kept\n";
  fs::create_symlink(dir_ / "target.txt", dir_ / "R.json");
  fs::create_symlink(dir_ / "nowhere.txt", dir_ / "R.csv");  // a link to nothing
  write_whole_files(std::vector<OutputFile>{{dir_ / "R.json", "{}\n"}, {dir_ / "R.csv", "a,b\n"}});
  EXPECT_EQ(bytes("target.txt"), "kept\n");
  EXPECT_FALSE(fs::is_symlink(dir_ / "R.json"));
  EXPECT_EQ(bytes("R.json"), "{}\n");
  EXPECT_EQ(bytes("R.csv"), "a,b\n");
  EXPECT_FALSE(fs::exists(dir_ / "nowhere.txt"));
  EXPECT_EQ(entries_of(dir_), (std::vector<std::string>{"R.csv", "R.json", "target.txt"}));
}

// A file that cannot be written keeps the others from their places: the old files stay whole,
// and no temporary file is left. The temporary files are all written before the first rename,
// and the renames go in order.
TEST_F(WholeFileTest, AFileThatCannotBeWrittenLeavesTheOthersAsTheyWere) {
  std::ofstream(dir_ / "R.json", std::ios::binary) << "old\n";
  fs::create_directories(dir_ / "R.csv" / "inside");  // a folder where a file goes
  const OutputFile json{dir_ / "R.json", "{}\n"};
  const struct {
    const char* what;
    std::vector<OutputFile> files;
    fs::path failed;
    int error;
  } cases[] = {
      {"missing folder",
       {json, {dir_ / "missing" / "R.csv", "a\n"}},
       dir_ / "missing" / "R.csv",
       ENOENT},
      {"a folder in its place", {{dir_ / "R.csv", "a\n"}, json}, dir_ / "R.csv", EISDIR},
  };
  for (const auto& c : cases) {
    try {
      write_whole_files(c.files);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const WriteError& e) {
      EXPECT_EQ(e.path(), c.failed.string()) << c.what;
      EXPECT_EQ(e.error_number(), c.error) << c.what;
    }
    EXPECT_EQ(bytes("R.json"), "old\n") << c.what;
    EXPECT_EQ(entries_of(dir_), (std::vector<std::string>{"R.csv", "R.json"})) << c.what;
  }
}

}  // namespace
}  // namespace granul
