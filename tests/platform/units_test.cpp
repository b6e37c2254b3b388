// File units on a temporary folder: open modes, reuse, truncation, deletion, memory units.
#include "platform/units.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace granul {
namespace {

namespace fs = std::filesystem;

class UnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ =
        fs::temp_directory_path() / ("granul-units-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string bytes(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) const { return fs::exists(dir_ / name); }

  fs::path dir_;
};

TEST_F(UnitsTest, OpenModesAndTheirErrorNumbers) {
  struct Case {
    const char* what;
    OpenMode mode;
    bool existed;
    int status;
    std::string bytes_after;  // "-" for no file
  };
  const Case cases[] = {
      {"OLD missing", OpenMode::Old, false, ENOENT, "-"},
      {"OLD existing", OpenMode::Old, true, 0, "old\n"},
      {"NEW missing is created empty at once", OpenMode::New, false, 0, ""},
      {"NEW existing is refused and left alone", OpenMode::New, true, EEXIST, "old\n"},
      {"UNKNOWN missing is created", OpenMode::Unknown, false, 0, ""},
      {"UNKNOWN existing is kept until written", OpenMode::Unknown, true, 0, "old\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "F.GPN");
    if (c.existed) put("F.GPN", "old\n");
    Units u;
    EXPECT_EQ(u.open(6, path("F.GPN"), c.mode), c.status);
    EXPECT_EQ(u.is_open(6), c.status == 0);
    if (c.status == 0) {
      EXPECT_EQ(u.lines(6).size(), c.existed ? 1u : 0u);
    }
    if (c.bytes_after == "-") {
      EXPECT_FALSE(exists("F.GPN"));
    } else {
      EXPECT_EQ(bytes("F.GPN"), c.bytes_after);
    }
  }
}

TEST_F(UnitsTest, NameIsTrimmedOfTrailingBlanksOnly) {
  put("AB .IDL", "x\n");
  Units u;
  std::string name = path("AB .IDL");
  name.resize(name.size() + 12, ' ');  // blank-padded as a name field
  ASSERT_EQ(u.open(10, name, OpenMode::Old), 0);
  EXPECT_EQ(u.read(10), "x");
  EXPECT_NE(u.open(11, path("AB") + "    ", OpenMode::Old), 0);
  EXPECT_NE(u.open(12, dir_.string(), OpenMode::Old), 0);  // a folder is not a file
}

TEST_F(UnitsTest, ReadsToTheEndDroppingCarriageReturns) {
  // "\r\n" and "\n" ends, and a last line without an end.
  put("P.IDL", "one\r\n\ntwo\r\nthree");
  Units u;
  ASSERT_EQ(u.open(10, path("P.IDL"), OpenMode::Old), 0);
  const char* expected[] = {"one", "", "two", "three"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(u.read(10), expected[i]);
    EXPECT_EQ(u.line_number(10), i + 1);
  }
  EXPECT_EQ(u.read(10), std::nullopt);
  EXPECT_EQ(u.read(10), std::nullopt);
  u.rewind(10);
  EXPECT_EQ(u.line_number(10), 0);
  EXPECT_EQ(u.read(10), "one");
  u.close(10);
  EXPECT_EQ(bytes("P.IDL"), "one\r\n\ntwo\r\nthree");  // an input only read is never rewritten
}

// Contents of every short length with line ends anywhere (the reader takes eight bytes at a
// time): the lines are those of a plain split, read one by one, skipped, or all at once.
TEST_F(UnitsTest, LinesOfAnyContentAreThoseOfAPlainSplit) {
  std::mt19937 g(7);
  for (int n = 0; n < 400; ++n) {
    std::string content;
    const std::size_t size = n < 40 ? static_cast<std::size_t>(n % 20) : g() % 40;
    for (std::size_t k = 0; k < size; ++k) content += "ab\r\n\n x"[g() % 7];
    std::vector<std::string> expected;
    std::size_t start = 0;
    while (start < content.size()) {
      std::size_t end = content.find('\n', start);
      if (end == std::string::npos) end = content.size();
      std::string line = content.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      expected.push_back(line);
      start = end + 1;
    }
    SCOPED_TRACE(testing::PrintToString(content));
    put("C.IDL", content);
    Units u;
    ASSERT_EQ(u.open(10, path("C.IDL"), OpenMode::Old), 0);
    EXPECT_EQ(u.lines(10), expected);
    for (const std::string& line : expected) EXPECT_EQ(u.read_view(10), line);
    EXPECT_EQ(u.read_view(10), std::nullopt);
    u.rewind(10);
    const int half = static_cast<int>(expected.size() / 2);
    EXPECT_EQ(u.skip(10, half), half);
    EXPECT_EQ(u.line_number(10), half);
    EXPECT_EQ(u.skip(10, 1000), static_cast<int>(expected.size()) - half);
    EXPECT_EQ(u.read(10), std::nullopt);
  }
}

// Long contents of short and long lines: skips of every size, across the stretches the line
// ends are counted in, and reading in place, land where a plain split says.
TEST_F(UnitsTest, LongContentsAreSkippedAndReadInPlaceLineByLine) {
  std::mt19937 g(11);
  for (int n = 0; n < 12; ++n) {
    std::string content;
    std::vector<std::string> expected;
    const int lines = 200 + static_cast<int>(g() % 3000);
    for (int k = 0; k < lines; ++k) {
      const std::size_t length = n % 3 == 0 ? 10 : g() % (n % 3 == 1 ? 30 : 300);
      std::string line(length, 'x');
      for (char& c : line) c = "0123456789 .-"[g() % 13];
      if (k == lines - 1 && line.empty()) line = "x";  // a last line that shows without its end
      expected.push_back(line);
      content += line + (g() % 5 == 0 ? "\r\n" : "\n");
    }
    if (n % 2 == 1) content.pop_back();  // a last line without its line end
    if (n % 2 == 1 && content.back() == '\r') content.pop_back();
    put("L.IDL", content);
    Units u;
    ASSERT_EQ(u.open(10, path("L.IDL"), OpenMode::Old), 0);
    int at = 0;
    while (at < lines) {
      const int skip = static_cast<int>(g() % 700);
      const int skipped = u.skip(10, skip);
      ASSERT_EQ(skipped, std::min(skip, lines - at));
      at += skipped;
      std::vector<std::string> got;
      const int read = u.read_each(10, 3, [&](std::string_view line) { got.emplace_back(line); });
      ASSERT_EQ(read, std::min(3, lines - at));
      for (int k = 0; k < read; ++k) ASSERT_EQ(got[k], expected[at + k]) << "line " << at + k + 1;
      at += read;
      ASSERT_EQ(u.line_number(10), at);
    }
    EXPECT_EQ(u.read_view(10), std::nullopt);
  }
}

// Files of one window and of many read the same, up to the last byte.
TEST_F(UnitsTest, FilesOfEverySizeReadToTheLastByte) {
  for (const std::size_t size :
       {std::size_t{4000}, std::size_t{1} << 16, (std::size_t{1} << 20) - 20, std::size_t{1} << 20,
        (std::size_t{5} << 20) + 3}) {
    std::string content;
    std::vector<std::string> expected;
    while (content.size() < size) {
      std::string line = std::to_string(expected.size() * 7919 % 100003);
      line.resize(std::min(line.size(), size - content.size()));
      expected.push_back(line);
      content += line;
      if (content.size() < size) content += '\n';
    }
    put("H.IDL", content);
    Units u;
    ASSERT_EQ(u.open(10, path("H.IDL"), OpenMode::Old), 0);
    EXPECT_EQ(u.lines(10), expected) << size << " bytes";
    EXPECT_EQ(u.skip(10, static_cast<int>(expected.size()) - 1),
              static_cast<int>(expected.size()) - 1);
    EXPECT_EQ(u.read(10), expected.back()) << size << " bytes";
  }
}

// Reading in place from every kind of unit hands over the lines reads would, stops at the end,
// and leaves the position after the line handed over last, even when taking one throws.
TEST_F(UnitsTest, LinesReadInPlaceAreThoseReadsGiveOnEveryKindOfUnit) {
  put("H.IDL", "a\nb\r\nc");
  Units u;
  ASSERT_EQ(u.open(10, path("H.IDL"), OpenMode::Old), 0);
  u.open_memory(11, "M.IDL", {"a", "b", "c"});
  ASSERT_EQ(u.open(20, path("W.GSC"), OpenMode::New), 0);
  for (const char* line : {"a", "b", "c"}) u.write(20, line);
  u.rewind(20);
  for (const int unit : {10, 11, 20}) {
    SCOPED_TRACE(unit);
    std::string got;
    EXPECT_EQ(u.read_each(unit, 2, [&](std::string_view line) { got += line; }), 2);
    EXPECT_EQ(u.read_each(unit, 5, [&](std::string_view line) { got += line; }), 1);
    EXPECT_EQ(got, "abc");
    EXPECT_EQ(u.line_number(unit), 3);
    u.rewind(unit);
    EXPECT_THROW(u.read_each(unit, 3,
                             [&](std::string_view line) {
                               if (line == "b") throw std::runtime_error("refused");
                             }),
                 std::runtime_error);
    EXPECT_EQ(u.line_number(unit), 2);
    EXPECT_EQ(u.read(unit), "c");
  }
}

// Lines far longer than the window, and lines that `quick` and `learn` take themselves, read
// across window boundaries as a plain split says, with the position kept line by line.
TEST_F(UnitsTest, LongLinesAndLinesTakenInPlaceCrossTheWindows) {
  std::mt19937 g(5);
  std::string content;
  std::vector<std::string> expected;
  for (int k = 0; k < 40000; ++k) {
    std::string line = k % 9000 == 17 ? std::string(200000 + g() % 9, 'L')
                                      : (g() % 2 == 0 ? "q12345" : "other " + std::to_string(k));
    expected.push_back(line);
    content += line + (g() % 4 == 0 ? "\r\n" : "\n");
  }
  put("Q.IDL", content);
  Units u;
  ASSERT_EQ(u.open(10, path("Q.IDL"), OpenMode::Old), 0);
  std::vector<std::string> got;
  // `quick` takes "q12345\n" itself; `learn` takes nothing; `take` the rest.
  const auto quick = [&](PaddedBytes p, std::size_t& bytes) {
    if (std::memcmp(p.data(), "q12345\n", 7) != 0) return false;
    got.emplace_back("q12345");
    bytes = 7;
    return true;
  };
  const auto learn = [](PaddedBytes, std::size_t&) { return false; };
  const auto take = [&](std::string_view line) { got.emplace_back(line); };
  int at = 0;
  while (at < static_cast<int>(expected.size())) {
    const int asked = 1 + static_cast<int>(g() % 5000);
    const int read = u.read_each(10, asked, quick, learn, take);
    ASSERT_EQ(read, std::min(asked, static_cast<int>(expected.size()) - at));
    at += read;
    ASSERT_EQ(u.line_number(10), at);
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(u.read_view(10), std::nullopt);
  u.rewind(10);
  EXPECT_EQ(u.skip(10, 9017), 9017);
  EXPECT_EQ(u.read_view(10), expected[9017]);
}

// A file that changes while it is read ends the reading with a message that names it and the
// line, instead of lines of two versions; a pipe is read whole when it is opened.
TEST_F(UnitsTest, AFileChangedWhileReadIsAnErrorAndAPipeIsReadWhole) {
  std::string content;
  for (int k = 0; k < 30000; ++k) content += "line " + std::to_string(k) + "\n";
  put("G.IDL", content);
  Units u;
  ASSERT_EQ(u.open(10, path("G.IDL"), OpenMode::Old), 0);
  EXPECT_EQ(u.read(10), "line 0");
  std::ofstream(dir_ / "G.IDL", std::ios::binary | std::ios::app) << "appended\n";
  try {
    u.skip(10, 30000);
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find(path("G.IDL") + " line "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("changed while it was read"), std::string::npos);
  }

  ASSERT_EQ(::mkfifo(path("P.IDL").c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(dir_ / "P.IDL", std::ios::binary) << "a\nb\n"; });
  ASSERT_EQ(u.open(11, path("P.IDL"), OpenMode::Old), 0);
  writer.join();
  EXPECT_EQ(u.read(11), "a");
  EXPECT_EQ(u.read(11), "b");
  u.rewind(11);
  EXPECT_EQ(u.read(11), "a");
}

TEST_F(UnitsTest, SkippingAnOutputFileReadBackCountsItsLines) {
  Units u;
  ASSERT_EQ(u.open(20, path("S.GSC"), OpenMode::New), 0);
  for (const char* line : {"a", "b", "c"}) u.write(20, line);
  u.rewind(20);
  EXPECT_EQ(u.skip(20, 2), 2);
  EXPECT_EQ(u.read(20), "c");
  EXPECT_EQ(u.skip(20, 5), 0);
}

TEST_F(UnitsTest, UnknownReuseStartsAtTheTopAndDropsOldLinesOnWrite) {
  put("R.GPN", "old 1\nold 2\nold 3\n");
  Units u;
  ASSERT_EQ(u.open(6, path("R.GPN"), OpenMode::Unknown), 0);
  EXPECT_EQ(u.read(6), "old 1");
  u.rewind(6);
  u.write(6, "new 1");
  EXPECT_EQ(u.lines(6), std::vector<std::string>{"new 1"});
  EXPECT_EQ(u.read(6), std::nullopt);
  u.close(6);
  EXPECT_EQ(bytes("R.GPN"), "new 1\n");
}

TEST_F(UnitsTest, LineWrittenAfterALastLineWithoutEndStartsALineOfItsOwn) {
  // An appended line must not be glued to a last line that had no end.
  put("C.GPL", "a\r\nb");
  Units u;
  ASSERT_EQ(u.open(15, path("C.GPL"), OpenMode::Unknown), 0);
  EXPECT_EQ(u.read(15), "a");
  EXPECT_EQ(u.read(15), "b");
  u.write(15, "c");
  u.close(15);
  EXPECT_EQ(bytes("C.GPL"), "a\r\nb\nc\n");
}

TEST_F(UnitsTest, WriteAfterRewindTruncatesAndFlushesStayConsistent) {
  Units u;
  ASSERT_EQ(u.open(13, path("S.SCR"), OpenMode::New), 0);
  for (const char* line : {"a", "bb", "ccc"}) u.write(13, line);
  u.flush(13);
  EXPECT_EQ(bytes("S.SCR"), "a\nbb\nccc\n");
  u.rewind(13);
  EXPECT_EQ(u.read(13), "a");
  u.write(13, "X");
  EXPECT_EQ(u.line_number(13), 2);
  EXPECT_EQ(u.lines(13), (std::vector<std::string>{"a", "X"}));
  u.flush(13);
  EXPECT_EQ(bytes("S.SCR"), "a\nX\n");
  // A later flush adds only the new lines: a change made on disk before them survives.
  put("S.SCR", "z\nX\n");
  u.write(13, "Y");
  u.flush(13);
  EXPECT_EQ(bytes("S.SCR"), "z\nX\nY\n");
}

TEST_F(UnitsTest, LinesReachTheDiskAtAFlushOrAFullBufferAndAreReadBackFromIt) {
  Units u;
  ASSERT_EQ(u.open(13, path("S.SCR"), OpenMode::New), 0);
  u.write(13, "record 1");
  EXPECT_EQ(bytes("S.SCR"), "");  // still in the buffer
  u.flush(13);
  EXPECT_EQ(bytes("S.SCR"), "record 1\n");
  // A buffer of 64 KiB goes to disk without a flush, in whole lines.
  const std::string line(1000, 'x');
  for (int i = 0; i < 70; ++i) u.write(13, line);
  const std::string on_disk = bytes("S.SCR");
  EXPECT_GE(on_disk.size(), 65536u);
  EXPECT_EQ(on_disk.back(), '\n');
  // Reading after a rewind takes the lines from the disk, not from a copy in memory.
  u.flush(13);
  put("S.SCR", "changed on disk\nsecond\r\nlast without end");
  u.rewind(13);
  EXPECT_EQ(u.read(13), "changed on disk");
  EXPECT_EQ(u.read(13), "second");
  EXPECT_EQ(u.read(13), "last without end");
  EXPECT_EQ(u.read(13), std::nullopt);
  EXPECT_EQ(u.line_number(13), 3);
}

TEST_F(UnitsTest, EndfileCutsAtThePosition) {
  struct Case {
    int lines_read;
    std::string bytes_after;
  };
  const Case cases[] = {{0, ""}, {1, "a\n"}, {3, "a\nb\nc\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines_read);
    Units u;
    ASSERT_EQ(u.open(16, path("E.GEX"), OpenMode::Unknown), 0);
    u.rewind(16);
    for (const char* line : {"a", "b", "c"}) u.write(16, line);
    u.flush(16);
    u.rewind(16);
    for (int i = 0; i < c.lines_read; ++i) u.read(16);
    u.endfile(16);
    EXPECT_EQ(u.read(16), std::nullopt);
    u.close(16);
    EXPECT_EQ(bytes("E.GEX"), c.bytes_after);
  }
}

TEST_F(UnitsTest, CloseDeletesOrKeeps) {
  Units u;
  ASSERT_EQ(u.open(13, path("S.SCR"), OpenMode::New), 0);
  u.write(13, "record");
  u.flush(13);
  u.close(13, /*keep=*/false);
  EXPECT_FALSE(exists("S.SCR"));
  EXPECT_FALSE(u.is_open(13));

  ASSERT_EQ(u.open(6, path("K.GPN"), OpenMode::New), 0);
  u.write(6, "kept");
  u.close(6);
  EXPECT_EQ(bytes("K.GPN"), "kept\n");
}

TEST_F(UnitsTest, ReopeningAUnitAndTheDestructorKeepTheLines) {
  {
    Units u;
    ASSERT_EQ(u.open(6, path("A.GPN"), OpenMode::New), 0);
    u.write(6, "first");
    ASSERT_EQ(u.open(6, path("B.GPN"), OpenMode::New), 0);  // A is closed and kept
    EXPECT_EQ(bytes("A.GPN"), "first\n");
    u.write(6, "second");
  }
  EXPECT_EQ(bytes("B.GPN"), "second\n");
}

TEST_F(UnitsTest, MemoryUnitsNeverTouchTheDisk) {
  Units u;
  const std::string name = path("M.GIN");
  u.open_memory(4, name, {"line 1", "line 2"});
  EXPECT_EQ(u.name(4), name);
  EXPECT_EQ(u.read(4), "line 1");
  u.write(4, "changed");
  u.flush_all();
  EXPECT_EQ(u.lines(4), (std::vector<std::string>{"line 1", "changed"}));
  u.close(4, /*keep=*/false);
  EXPECT_FALSE(exists("M.GIN"));
}

TEST_F(UnitsTest, UsingAUnitThatIsNotOpenNamesTheUnit) {
  Units u;
  u.open_memory(4, "M");
  u.close(4);
  try {
    u.write(4, "x");
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("4"), std::string::npos);
  }
  EXPECT_THROW(u.read(13), std::logic_error);
  EXPECT_THROW(u.close(13), std::logic_error);
}

TEST_F(UnitsTest, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
  Units u;
  fs::create_directories(dir_ / "sub");
  ASSERT_EQ(u.open(6, path("sub/G.GPN"), OpenMode::New), 0);
  ASSERT_EQ(u.open(15, path("H.GPL"), OpenMode::New), 0);
  u.write(6, "lost");
  u.write(15, "kept");
  fs::remove_all(dir_ / "sub");  // its folder is gone: unit 6 cannot be written again
  try {
    u.flush(6);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path("sub/G.GPN")), std::string::npos);
  }
  // The fault is reported once; closing everything still keeps the units that can be written.
  EXPECT_NO_THROW(u.close_all());
  EXPECT_FALSE(u.is_open(6));
  EXPECT_FALSE(u.is_open(15));
  EXPECT_EQ(bytes("H.GPL"), "kept\n");
}

}  // namespace
}  // namespace granul
