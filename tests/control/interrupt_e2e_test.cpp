// A real signal sent to a real granul child during a long direct deconvolution: the run ends
// at its next safe point, keeps every whole line written so far and says so.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/big_pair.h"
#include "support/child.h"
#include "support/e2e.h"
#include "support/signal_cases.h"

namespace granul::test {
namespace {

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool has_unf_row(const std::vector<std::string>& report, int h) {
  char row[32];
  std::snprintf(row, sizeof row, " %4d%4d%4d  UNF", h, 1, 0);
  return std::any_of(report.begin(), report.end(),
                     [&](const std::string& line) { return line.rfind(row, 0) == 0; });
}

class InterruptedRun : public ::testing::TestWithParam<SignalCase> {};

TEST_P(InterruptedRun, KeepsTheReportAndEndsItWithTheInterruption) {
  const SignalCase c = GetParam();
  RunFolder dir;
  write_big_direct_run(dir);
  dir.write("answers.in", {"BIGR", "BIGB", "Y", "Y", "BIG"});
  Child child(GRANUL_EXE, dir.path(), "answers.in", "console.err");
  ASSERT_TRUE(child.started());

  // The third reflection's cycles have begun: the first two are on disk, whole.
  ASSERT_TRUE(child.skip_to(" Deconvolute the unfolded profile from the broadened.", 3));
  const std::vector<std::string> so_far = dir.lines("BIGRBIGB.GPN");
  EXPECT_TRUE(has_unf_row(so_far, 1));
  EXPECT_TRUE(has_unf_row(so_far, 2));

  child.signal(c.signal);
  EXPECT_EQ(child.wait(), 128 + c.signal);

  const std::string report = bytes_of(dir / "BIGRBIGB.GPN");
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.back(), '\n');  // no half line
  const std::vector<std::string> lines = dir.lines("BIGRBIGB.GPN");
  ASSERT_GE(lines.size(), 2u);
  char last[64];
  std::snprintf(last, sizeof last, " RUN INTERRUPTED BY SIGNAL %2d (%s)", c.signal, c.name);
  EXPECT_EQ(lines.back(), last);
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_TRUE(has_unf_row(lines, 2));
  EXPECT_FALSE(has_unf_row(lines, 50));
  EXPECT_EQ(find_line(lines, " RUN COMPLETED"), -1);
  // The scratch file keeps the records of the reflections done, whole lines too.
  ASSERT_TRUE(dir.exists("BIGRBIGB.SCR"));
  const std::string scratch = bytes_of(dir / "BIGRBIGB.SCR");
  ASSERT_FALSE(scratch.empty());
  EXPECT_EQ(scratch.back(), '\n');
  EXPECT_NE(bytes_of(dir / "console.err").find(std::string("interrupted by ") + c.name),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun, stop_signals(), signal_case_name);

TEST(InterruptedRun, ASignalEndsTheWaitForAnAnswer) {
  RunFolder dir;
  // The answers come through a pipe that stays open and empty: the first question waits.
  ASSERT_EQ(::mkfifo((dir / "answers.fifo").c_str(), 0600), 0);
  const int keep_open = ::open((dir / "answers.fifo").c_str(), O_RDWR);
  ASSERT_GE(keep_open, 0);
  Child child(GRANUL_EXE, dir.path(), "answers.fifo", "console.err");
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.skip_to(" Enter the file name for the .IDL file of the reference"));
  // Give the child time to be waiting in its read: a signal just before it would only be
  // noted, and the read would wait on. A second signal after a while ends it at once (and
  // the test then fails on the missing message instead of hanging).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  child.signal(SIGINT);
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!done) child.signal(SIGINT);
  });
  EXPECT_EQ(child.wait(), 128 + SIGINT);
  done = true;
  watchdog.join();
  ::close(keep_open);
  EXPECT_EQ(bytes_of(dir / "console.err"),
            "GRANUL: run interrupted by SIGINT; the files keep what was written so far\n");
}

}  // namespace
}  // namespace granul::test
