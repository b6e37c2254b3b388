// Every command's outputs through the real binary: an existing one is refused without --force
// (status 1), an input always, a link in an output's place is replaced and never written
// through, and a write that fails ends with status 4 and the file named, leaving neither a cut
// file nor a temporary one. A write is made to fail by a file-size limit (which stops root as
// well) or by a folder standing where the file goes.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/e2e.h"
#include "support/file_bytes.h"

namespace granul::test {
namespace {

constexpr int REFUSED = 1;
constexpr int WRITE_ERROR = 4;
const fs::path EXAMPLES = fs::path(GRANUL_SOURCE_DIR) / "examples";
const std::string NIST = (EXAMPLES / "data" / "nist_srm660c_lab6_cuka.cif").string();
const std::string CU = " --wavelength 1.5405929 1.5444274 --ka2-ratio 0.5";

struct Ran {
  int status;
  std::string errors;
};

// `granul ARGS` in the folder behind `limit` (a shell command such as "ulimit -f 4 &&"), with
// `input` on standard input; standard output is not kept, so that a limit does not meet it.
Ran granul(const fs::path& dir, const std::string& args, const std::string& limit = "",
           const std::string& input = "/dev/null") {
  const std::string command = "cd '" + dir.string() + "' && " + limit + " '" + GRANUL_EXE + "' " +
                              args + " < " + input + " > /dev/null 2> err.txt";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, bytes_of(dir / "err.txt")};
}

// Names in the folder left by a write under a temporary name.
std::vector<std::string> temporaries_in(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(".tmp") != std::string::npos || name.find(".part") != std::string::npos)
      found.push_back(name);
  }
  return found;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void copy_example_run(const RunFolder& dir) {
  for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN"}) dir.copy_example(name);
}

const std::string RUN = "run --reference LAB6 --broadened LAB6NC --instructions LAB6";

TEST(Outputs, ARunsResultsThatCannotBeWrittenEndItWithStatusFourAndNeitherFile) {
  RunFolder dir;
  copy_example_run(dir);
  fs::create_directories(dir / "LAB6LAB6NC.json" / "inside");  // a folder where the file goes
  const Ran r = granul(dir.path(), RUN + " --force");
  EXPECT_EQ(r.status, WRITE_ERROR) << r.errors;
  EXPECT_EQ(r.errors, "granul run: cannot write LAB6LAB6NC.json: Is a directory\n");
  EXPECT_FALSE(dir.exists("LAB6LAB6NC.csv"));  // the pair is written whole or not at all
  EXPECT_EQ(temporaries_in(dir.path()), std::vector<std::string>{});
}

// A link where an output goes: without --force it is an existing output; with it the link is
// replaced by the new file and its target stays as it was. A link to an input is refused even
// with --force, and so is a second name of the same file.
TEST(Outputs, ARunNeverWritesThroughALinkNorOverItsInput) {
  RunFolder dir;
  copy_example_run(dir);
  dir.write("victim.txt", {"kept"});
  for (const char* name : {"LAB6LAB6NC.GPN", "LAB6LAB6NC.json"})
    fs::create_symlink(dir / "victim.txt", dir / name);
  fs::create_symlink(dir / "nowhere.txt", dir / "LAB6LAB6NC.GEX");
  const Ran refused = granul(dir.path(), RUN);
  EXPECT_EQ(refused.status, REFUSED);
  EXPECT_TRUE(has(refused.errors, " exists: give --force to overwrite it; nothing was run"))
      << refused.errors;
  const Ran forced = granul(dir.path(), RUN + " --force");
  ASSERT_EQ(forced.status, 0) << forced.errors;
  EXPECT_EQ(dir.lines("victim.txt"), std::vector<std::string>{"kept"});
  EXPECT_FALSE(dir.exists("nowhere.txt"));
  for (const char* name : {"LAB6LAB6NC.GPN", "LAB6LAB6NC.json", "LAB6LAB6NC.GEX"}) {
    EXPECT_FALSE(fs::is_symlink(dir / name)) << name;
    EXPECT_GT(fs::file_size(dir / name), 1000u) << name;
  }

  for (const bool hard : {false, true}) {
    fs::remove(dir / "LAB6LAB6NC.csv");
    if (hard) {
      fs::create_hard_link(dir / "LAB6.GIN", dir / "LAB6LAB6NC.csv");
    } else {
      fs::create_symlink(dir / "LAB6.GIN", dir / "LAB6LAB6NC.csv");
    }
    const std::string before = bytes_of(dir / "LAB6.GIN");
    const Ran r = granul(dir.path(), RUN + " --force");
    EXPECT_EQ(r.status, REFUSED) << hard;
    EXPECT_EQ(r.errors,
              "granul run: LAB6LAB6NC.csv is the input LAB6.GIN: an input is never written over, "
              "not even with --force; nothing was run\n")
        << hard;
    EXPECT_EQ(bytes_of(dir / "LAB6.GIN"), before) << hard;
  }
}

void write_list(const RunFolder& dir) {
  copy_example_run(dir);
  dir.write("list.csv", {"LAB6, LAB6NC, LAB6, out"});
}

TEST(Outputs, ABatchRefusesItsTableOverAnInputOrAnExistingFile) {
  RunFolder dir;
  write_list(dir);
  dir.write("batch.csv", {"old"});
  const struct {
    std::string args;
    std::string said;
  } cases[] = {
      {"", "granul batch: batch.csv exists: give --force to overwrite it; nothing was run\n"},
      {"--csv list.csv --force",
       "granul batch: list.csv is the input list.csv: an input is never written over, not even "
       "with --force; nothing was run\n"},
      {"--csv LAB6.IDL --force",
       "granul batch: LAB6.IDL is the input LAB6.IDL: an input is never written over, not even "
       "with --force; nothing was run\n"},
  };
  for (const auto& c : cases) {
    const Ran r = granul(dir.path(), "batch list.csv " + c.args);
    EXPECT_EQ(r.status, REFUSED) << c.args;
    EXPECT_EQ(r.errors, c.said) << c.args;
    EXPECT_FALSE(dir.exists("out")) << c.args;
  }
  EXPECT_EQ(dir.lines("batch.csv"), std::vector<std::string>{"old"});
  EXPECT_EQ(dir.lines("list.csv"), std::vector<std::string>{"LAB6, LAB6NC, LAB6, out"});
}

// A run whose results cannot be written is a row "write error" and the batch's status 4; a
// table that cannot be written is status 4 with its name, and no temporary file is left.
TEST(Outputs, ABatchThatCannotWriteEndsWithStatusFour) {
  RunFolder dir;
  write_list(dir);
  fs::create_directories(dir / "out" / "LAB6LAB6NC.json" / "inside");
  const Ran row = granul(dir.path(), "batch list.csv --force");
  EXPECT_EQ(row.status, WRITE_ERROR) << row.errors;
  const std::vector<std::string> table = dir.lines("batch.csv");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_TRUE(has(table[1], ",write error,cannot write out/LAB6LAB6NC.json: Is a directory,"))
      << table[1];

  fs::remove_all(dir / "out");
  fs::create_directories(dir / "table.csv" / "inside");
  const Ran r = granul(dir.path(), "batch list.csv --csv table.csv --force");
  EXPECT_EQ(r.status, WRITE_ERROR);
  EXPECT_EQ(r.errors, "granul batch: cannot write table.csv: Is a directory\n");
  EXPECT_EQ(temporaries_in(dir.path()), std::vector<std::string>{});
}

TEST(Outputs, ASpreadRefusesItsFilesBeforeItsReplicasAndWritesThemAllOrNone) {
  RunFolder dir;
  copy_example_run(dir);
  dir.write("answers.in", {"LAB6", "LAB6NC", "Y", "Y", "LAB6"});
  const std::string spread = "spread --runs 2 --threads 2 ";
  dir.write("mine.csv", {"old"});
  const Ran named = granul(dir.path(), spread + "--csv mine.csv", "", "answers.in");
  EXPECT_EQ(named.status, REFUSED);
  EXPECT_EQ(named.errors, "granul spread: mine.csv exists: give --force to overwrite it\n");
  EXPECT_FALSE(dir.exists("LAB6LAB6NC.GPN"));  // refused before the run

  const Ran input = granul(dir.path(), spread + "--csv LAB6.IDL --force", "", "answers.in");
  EXPECT_EQ(input.status, REFUSED);
  EXPECT_TRUE(has(input.errors,
                  "granul spread: LAB6.IDL is the input LAB6.IDL: an input is never "
                  "written over, not even with --force; no replica was run\n"))
      << input.errors;

  dir.write("LAB6LAB6NC.spread.csv", {"old"});
  const Ran again = granul(dir.path(), spread, "", "answers.in");
  EXPECT_EQ(again.status, REFUSED);
  EXPECT_TRUE(has(again.errors,
                  "granul spread: LAB6LAB6NC.spread.csv exists: give --force to "
                  "overwrite it; no replica was run\n"))
      << again.errors;
  EXPECT_EQ(dir.lines("LAB6LAB6NC.spread.csv"), std::vector<std::string>{"old"});

  fs::remove(dir / "LAB6LAB6NC.spread.csv");
  fs::create_directories(dir / "LAB6LAB6NC.spread.csv" / "inside");
  const Ran failed = granul(dir.path(), spread + "--force", "", "answers.in");
  EXPECT_EQ(failed.status, WRITE_ERROR) << failed.errors;
  EXPECT_TRUE(has(failed.errors,
                  "granul spread: cannot write LAB6LAB6NC.spread.csv: Is a "
                  "directory\n"))
      << failed.errors;
  EXPECT_FALSE(dir.exists("LAB6LAB6NC.json"));
  EXPECT_FALSE(dir.exists("LAB6LAB6NC.csv"));
  EXPECT_EQ(temporaries_in(dir.path()), std::vector<std::string>{});
}

const std::string IMPORT = "import --reference '" + NIST + "' --broadened '" +
                           (EXAMPLES / "LAB6NC.xye").string() +
                           "' --cell 4.15678 --wavelength 1.5405929 --as NIST LAB6NC --hkl "
                           "100,110,111 --window 1.1";

// A full disk as a file-size limit of 2 KiB: the pattern files (about 4 KiB) are cut while
// written. None of the three files is left, so a rerun is not refused as if they were there.
TEST(Outputs, AnImportThatCannotWriteLeavesNoFileAndTheRerunWrites) {
  RunFolder dir;
  const Ran cut = granul(dir.path(), IMPORT, "ulimit -f 2 &&");
  if (cut.status == -1 || has(cut.errors, "ulimit")) GTEST_SKIP() << "no file-size limit here";
  EXPECT_EQ(cut.status, WRITE_ERROR) << cut.errors;
  EXPECT_EQ(cut.errors, "granul import: cannot write ./NIST.IDL: File too large\n");
  for (const char* name : {"NIST.IDL", "LAB6NC.IDL", "NIST.GIN"}) EXPECT_FALSE(dir.exists(name));
  EXPECT_EQ(temporaries_in(dir.path()), std::vector<std::string>{});
  const Ran rerun = granul(dir.path(), IMPORT);
  EXPECT_EQ(rerun.status, 0) << rerun.errors;
  EXPECT_GT(fs::file_size(dir / "NIST.IDL"), 2048u);
}

TEST(Outputs, AnImportRefusesToWriteOverItsInputByAnyName) {
  RunFolder dir;
  fs::copy_file(EXAMPLES / "LAB6NC.xye", dir / "lab6nc.xye");
  fs::create_hard_link(dir / "lab6nc.xye", dir / "LAB6NC.IDL");
  const std::string before = bytes_of(dir / "lab6nc.xye");
  const Ran r = granul(dir.path(), "import --reference '" + NIST +
                                       "' --broadened lab6nc.xye --cell 4.15678 --wavelength "
                                       "1.5405929 --as NIST LAB6NC --hkl 100 --force");
  EXPECT_EQ(r.status, REFUSED);
  EXPECT_EQ(r.errors,
            "granul import: ./LAB6NC.IDL is the input lab6nc.xye: an input is never written over, "
            "not even with --force\n");
  EXPECT_EQ(bytes_of(dir / "lab6nc.xye"), before);
  EXPECT_FALSE(dir.exists("NIST.IDL"));
}

// The model of the NIST scan is a JSON file of several KiB: cut by a limit of 1 KiB it is
// not left at all, never as invalid JSON.
TEST(Outputs, AnInstrumentModelIsWholeOrAbsent) {
  RunFolder dir;
  const std::string args = "instrument --standard '" + NIST + "'" + CU + " --cell 4.15678 -o ";
  const Ran cut = granul(dir.path(), args + "lab6.json", "ulimit -f 1 &&");
  if (cut.status == -1 || has(cut.errors, "ulimit")) GTEST_SKIP() << "no file-size limit here";
  EXPECT_EQ(cut.status, WRITE_ERROR) << cut.errors;
  EXPECT_EQ(cut.errors, "granul instrument: cannot write lab6.json: File too large\n");
  EXPECT_FALSE(dir.exists("lab6.json"));
  EXPECT_EQ(temporaries_in(dir.path()), std::vector<std::string>{});

  fs::copy_file(NIST, dir / "nist.cif");
  const Ran input = granul(
      dir.path(), "instrument --standard nist.cif" + CU + " --cell 4.15678 --force -o ./nist.cif");
  EXPECT_EQ(input.status, REFUSED);
  EXPECT_EQ(input.errors,
            "granul instrument: ./nist.cif is the input nist.cif: an input is never written "
            "over, not even with --force\n");
}

// The page and the results the viewer writes from the report: a limit below the page's size
// leaves no page and no ".part" file; a link in the page's place is replaced, not followed.
TEST(Outputs, AViewIsWholeOrAbsentAndNeverWritesThroughALink) {
  RunFolder dir;
  copy_example_run(dir);
  ASSERT_EQ(granul(dir.path(), RUN).status, 0);
  const Ran cut = granul(dir.path(), "view LAB6LAB6NC", "ulimit -f 64 &&");
  if (cut.status == -1 || has(cut.errors, "ulimit")) GTEST_SKIP() << "no file-size limit here";
  EXPECT_EQ(cut.status, WRITE_ERROR) << cut.errors;
  EXPECT_EQ(cut.errors, "granul view: cannot write LAB6LAB6NC.html: File too large\n");
  EXPECT_FALSE(dir.exists("LAB6LAB6NC.html"));
  EXPECT_EQ(temporaries_in(dir.path()), std::vector<std::string>{});

  dir.write("victim.txt", {"kept"});
  fs::create_symlink(dir / "victim.txt", dir / "LAB6LAB6NC.html");
  EXPECT_EQ(granul(dir.path(), "view LAB6LAB6NC").status, REFUSED);
  const Ran forced = granul(dir.path(), "view LAB6LAB6NC --force");
  EXPECT_EQ(forced.status, 0) << forced.errors;
  EXPECT_EQ(dir.lines("victim.txt"), std::vector<std::string>{"kept"});
  EXPECT_FALSE(fs::is_symlink(dir / "LAB6LAB6NC.html"));

  fs::remove(dir / "LAB6LAB6NC.html");
  fs::create_symlink(dir / "LAB6LAB6NC.GPN", dir / "LAB6LAB6NC.html");
  const Ran input = granul(dir.path(), "view LAB6LAB6NC --force");
  EXPECT_EQ(input.status, REFUSED);
  EXPECT_TRUE(has(input.errors, "LAB6LAB6NC.html is the input LAB6LAB6NC.GPN")) << input.errors;
}

TEST(Outputs, AFitRefusesToWriteOverItsInput) {
  RunFolder dir;
  fs::copy_file(EXAMPLES / "LAB6NC.xye", dir / "LAB6NC.xye");
  // The results are NAME.fit.json, .csv and .txt: one of them a second name of the specimen's
  // file. The refusal comes before the model is read, which is not there.
  fs::create_hard_link(dir / "LAB6NC.xye", dir / "S.fit.txt");
  const Ran input = granul(dir.path(),
                           "fit --instrument model.json --specimen LAB6NC.xye "
                           "--cell 4.15678 --as S --force");
  EXPECT_EQ(input.status, REFUSED);
  EXPECT_EQ(input.errors,
            "granul fit: S.fit.txt is the input LAB6NC.xye: an input is never written over, not "
            "even with --force\n");
}

}  // namespace
}  // namespace granul::test
