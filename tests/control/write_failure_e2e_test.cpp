// Output that cannot be written, for real: a folder on a small file system that fills up, a
// file-size limit, a read-only folder and a report removed while the run goes on. A failed
// write ends the run with status 4 and a message naming the file and the system's reason;
// what reached the disk stays, in whole lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/big_pair.h"
#include "support/child.h"
#include "support/e2e.h"

namespace granul::test {
namespace {

constexpr int STATUS_WRITE_ERROR = 4;

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A small tmpfs mounted on a folder for the test's lifetime (root only).
class SmallDisk {
 public:
  SmallDisk(const fs::path& where, const std::string& options) : path_(where) {
    fs::create_directories(where);
    const std::string command =
        "mount -t tmpfs -o " + options + " tmpfs '" + where.string() + "' 2>/dev/null";
    mounted_ = std::system(command.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) std::system(("umount -l '" + path_.string() + "' 2>/dev/null").c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  bool remount(const std::string& options) const {
    return std::system(("mount -o remount," + options + " '" + path_.string() + "'").c_str()) == 0;
  }

 private:
  fs::path path_;
  bool mounted_ = false;
};

// The big pair and its instructions in `dir`; in `out` (the run's folder, perhaps another
// file system) links to them and the answers.
void lay_out_run(const RunFolder& dir, const fs::path& out) {
  const BigPair pair = big_pair(50, 2000);
  dir.write("BIGR.IDL", pair.reference);
  dir.write("BIGB.IDL", pair.broadened);
  dir.write("BIG.GIN", direct_instructions());
  dir.write("answers.in", {"BIGR", "BIGB", "Y", "Y", "BIG"});
  if (out == dir.path()) return;
  for (const char* name : {"BIGR.IDL", "BIGB.IDL", "BIG.GIN", "answers.in"}) {
    fs::create_symlink(dir / name, out / name);
  }
}

struct Outcome {
  int status;
  std::string errors;
};

Outcome run_in(const fs::path& out, const fs::path& errors, const std::string& limit = "") {
  const std::string command = "cd '" + out.string() + "' && " + limit + "'" + GRANUL_EXE +
                              "' < answers.in > /dev/null 2> '" + errors.string() + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, bytes_of(errors)};
}

// Every output file that exists holds whole lines only.
void expect_whole_lines(const fs::path& out) {
  for (const char* name : {"BIGRBIGB.GPN", "BIGRBIGB.SCR", "BIGRBIGB.GPL", "BIGRBIGB.GEX"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(out / name));
    const std::string b = bytes_of(out / name);
    if (!b.empty()) {
      EXPECT_EQ(b.back(), '\n');
    }
  }
}

TEST(WriteFailure, AFullDiskEndsTheRunNamingTheFileAndKeepsWholeLines) {
  RunFolder dir;
  SmallDisk disk(dir / "out", "size=64k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  lay_out_run(dir, dir / "out");
  const Outcome o = run_in(dir / "out", dir / "errors.txt");
  EXPECT_EQ(o.status, STATUS_WRITE_ERROR);
  EXPECT_EQ(o.errors.rfind("GRANUL: cannot write BIGRBIGB.", 0), 0u) << o.errors;
  EXPECT_NE(o.errors.find(": No space left on device\n"), std::string::npos) << o.errors;
  expect_whole_lines(dir / "out");
  EXPECT_GT(fs::file_size(dir / "out" / "BIGRBIGB.GPN"), 0u);
}

TEST(WriteFailure, AFileSizeLimitEndsTheRunNamingTheFile) {
  RunFolder dir;
  lay_out_run(dir, dir.path());
  // 40 blocks of 1024 bytes: the report of 50 reflections is longer.
  const Outcome o = run_in(dir.path(), dir / "errors.txt", "ulimit -f 40 && ");
  if (o.status == -1 || o.errors.find("ulimit") != std::string::npos) {
    GTEST_SKIP() << "no file-size limit here";
  }
  EXPECT_EQ(o.status, STATUS_WRITE_ERROR);
  EXPECT_EQ(o.errors.rfind("GRANUL: cannot write BIGRBIGB.", 0), 0u) << o.errors;
  EXPECT_NE(o.errors.find(": File too large\n"), std::string::npos) << o.errors;
  expect_whole_lines(dir.path());
  EXPECT_LE(fs::file_size(dir / "BIGRBIGB.GPN"), 40u * 1024u);
}

TEST(WriteFailure, AReadOnlyFolderRefusesTheOutputsAtTheirOpening) {
  RunFolder dir;
  SmallDisk disk(dir / "out", "size=64k");
  lay_out_run(dir, dir / "out");
  // A read-only mount; without one, a folder without write permission (which stops all but
  // root).
  const bool read_only = disk.mounted()
                             ? disk.remount("ro")
                             : ::geteuid() != 0 && ::chmod((dir / "out").c_str(), 0555) == 0;
  if (!read_only) GTEST_SKIP() << "cannot make a read-only folder here";
  struct Writable {
    fs::path p;
    ~Writable() { ::chmod(p.c_str(), 0755); }  // so that the folder can be removed
  } writable{dir / "out"};
  const std::string command = "cd '" + (dir / "out").string() + "' && '" + GRANUL_EXE +
                              "' < answers.in > '" + (dir / "console.txt").string() + "' 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);  // the dialogue's own refusal, a stop
  const std::vector<std::string> console = read_lines(dir / "console.txt");
  char refused[80];  // EROFS on the read-only mount, EACCES in the folder
  std::snprintf(refused, sizeof refused, " FAILURE TO OPEN %-26s IOSTAT = %6d", "BIGRBIGB.GPN",
                disk.mounted() ? EROFS : EACCES);
  EXPECT_GE(find_line(console, refused), 0);
  EXPECT_EQ(console.back(), " Failure to open a \"NEW\" output file.");
  EXPECT_FALSE(fs::exists(dir / "out" / "BIGRBIGB.GPN"));
}

TEST(WriteFailure, AReportRemovedDuringTheRunEndsItAtTheNextFlush) {
  RunFolder dir;
  lay_out_run(dir, dir.path());
  Child child(GRANUL_EXE, dir.path(), "answers.in", "errors.txt");
  ASSERT_TRUE(child.started());
  // The cycles of a second reflection have begun.
  ASSERT_TRUE(child.skip_to(" Deconvolute the unfolded profile from the broadened.", 2));
  fs::remove(dir / "BIGRBIGB.GPN");
  EXPECT_EQ(child.wait(), STATUS_WRITE_ERROR);
  EXPECT_EQ(bytes_of(dir / "errors.txt"),
            "GRANUL: cannot write BIGRBIGB.GPN: No such file or directory\n");
  EXPECT_FALSE(dir.exists("BIGRBIGB.GPN"));
  EXPECT_TRUE(dir.exists("BIGRBIGB.SCR"));  // the other files keep what they got
}

}  // namespace
}  // namespace granul::test
