// `granul batch` as a process among others: a signal ends it with the runs not completed marked
// in its table, and two batches on one list never write one run's folder at once.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "batch/folder_claim.h"
#include "support/big_pair.h"
#include "support/child.h"
#include "support/signal_cases.h"
#include "support/tool_run.h"

namespace granul::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t STATUS = 5, MESSAGE = 6;  // columns of batch.csv

// The fields of a batch.csv line, split at commas outside quotes.
std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The rows of a batch table without its heading.
std::vector<std::vector<std::string>> table_rows(const fs::path& csv) {
  std::vector<std::vector<std::string>> rows;
  const std::vector<std::string> lines = read_lines(csv);
  for (std::size_t i = 1; i < lines.size(); ++i) rows.push_back(csv_fields(lines[i]));
  return rows;
}

// The bundled example in data/ and a list of `n` runs of it into out/r1 ... out/rN.
void write_example_list(const RunFolder& dir, int n) {
  fs::create_directories(dir / "data");
  for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN"})
    fs::copy_file(fs::path(GRANUL_SOURCE_DIR) / "examples" / name, dir / "data" / name,
                  fs::copy_options::overwrite_existing);
  std::vector<std::string> list;
  for (int i = 1; i <= n; ++i)
    list.push_back("data/LAB6, data/LAB6NC, data/LAB6, out/r" + std::to_string(i));
  dir.write("list.csv", list);
}

class InterruptedBatch : public ::testing::TestWithParam<SignalCase> {};

TEST_P(InterruptedBatch, EndsWithTheSignalsStatusAndMarksTheRunsNotCompleted) {
  const SignalCase c = GetParam();
  RunFolder dir;
  write_big_direct_run(dir);
  dir.write("list.csv", {"BIGR, BIGB, BIG, b1", "BIGR, BIGB, BIG, b2", "BIGR, BIGB, BIG, b3"});
  dir.write("empty.in", {});
  Child child(GRANUL_EXE, {"batch", "list.csv", "--jobs", "1"}, dir.path(), "empty.in",
              "batch.err");
  ASSERT_TRUE(child.started());
  // The first run is busy once its report holds the directory: its 50 reflections take seconds.
  const auto report_bytes = [&] {
    std::error_code ec;
    const auto size = fs::file_size(dir / "b1" / "BIGRBIGB.GPN", ec);
    return ec ? 0 : size;
  };
  for (int i = 0; i < 1000 && report_bytes() < 10000; ++i) std::this_thread::sleep_for(10ms);
  child.signal(c.signal);
  EXPECT_EQ(child.wait(), 128 + c.signal);
  std::ifstream err(dir / "batch.err");
  const std::string errors((std::istreambuf_iterator<char>(err)), {});
  EXPECT_NE(errors.find(std::string("granul batch: interrupted by ") + c.name), std::string::npos)
      << errors;
  const auto rows = table_rows(dir / "batch.csv");
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& row : rows) EXPECT_EQ(row[STATUS], "interrupted") << row[MESSAGE];
  EXPECT_EQ(rows[1][MESSAGE], std::string("not run: the batch was interrupted by ") + c.name);
  // The run under way ends its report with the interruption; the runs not begun touch nothing.
  const std::vector<std::string> report = dir.lines("b1/BIGRBIGB.GPN");
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.back().rfind(" RUN INTERRUPTED BY SIGNAL", 0), 0u) << report.back();
  EXPECT_FALSE(dir.exists("b2"));
  EXPECT_FALSE(dir.exists("b3"));
  EXPECT_FALSE(dir.exists("b1/" + std::string(CLAIM_FILE)));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedBatch, stop_signals(), signal_case_name);

TEST(BatchClaim, AFolderHeldByAnotherProcessIsLeftToIt) {
  RunFolder dir;
  write_example_list(dir, 3);
  // Another batch holds out/r2: its lock file, locked by this test's process.
  fs::create_directories(dir / "out" / "r2");
  const fs::path lock = dir / "out" / "r2" / CLAIM_FILE;
  const int held = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const RunResult r = run_tool(dir.path(), {"batch", "list.csv", "--jobs", "2"});
  ::close(held);
  EXPECT_EQ(r.status, 0) << r.errors;
  const auto rows = table_rows(dir / "batch.csv");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][STATUS], "completed");
  EXPECT_EQ(rows[1][STATUS], "claimed by another batch");
  EXPECT_NE(rows[1][MESSAGE].find("out/r2"), std::string::npos) << rows[1][MESSAGE];
  EXPECT_EQ(rows[2][STATUS], "completed");
  // Nothing of the run was written into the folder it did not hold.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir / "out" / "r2"))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{CLAIM_FILE});
  EXPECT_FALSE(fs::exists(dir / "out" / "r1" / CLAIM_FILE));
}

// Runs `granul batch list.csv` with its own table, console and error files.
int batch_process(const RunFolder& dir, const std::string& csv, bool force) {
  const std::string command = "cd " + quoted(dir.path().string()) + " && " + quoted(GRANUL_EXE) +
                              " batch list.csv --jobs 3 --csv " + csv + (force ? " --force" : "") +
                              " < /dev/null > " + csv + ".out 2> " + csv + ".err";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(BatchClaim, TwoBatchesOnOneListLeaveEveryRunWhole) {
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "without --force");
    RunFolder dir;
    // A run alone first: the report and console every run of the list must end up with.
    write_example_list(dir, 1);
    ASSERT_EQ(batch_process(dir, "alone.csv", false), 0);
    const auto report = without_stamp(dir.lines("out/r1/LAB6LAB6NC.GPN"));
    const auto console = without_stamp(dir.lines("out/r1/console.txt"));
    ASSERT_EQ(report.back(), " RUN COMPLETED");
    fs::remove_all(dir / "out");
    constexpr int RUNS = 12;
    write_example_list(dir, RUNS);

    int status_a = -1, status_b = -1;
    std::thread a([&] { status_a = batch_process(dir, "a.csv", force); });
    std::thread b([&] { status_b = batch_process(dir, "b.csv", force); });
    a.join();
    b.join();
    const auto rows_a = table_rows(dir / "a.csv");
    const auto rows_b = table_rows(dir / "b.csv");
    ASSERT_EQ(rows_a.size(), static_cast<std::size_t>(RUNS));
    ASSERT_EQ(rows_b.size(), static_cast<std::size_t>(RUNS));
    for (int i = 0; i < RUNS; ++i) {
      const std::string folder = "out/r" + std::to_string(i + 1);
      SCOPED_TRACE(folder);
      const std::string& sa = rows_a[i][STATUS];
      const std::string& sb = rows_b[i][STATUS];
      // Each run is done by one of them at least; without --force by one only, the other saying
      // why (or, had it read the list after the run was done, refusing the existing outputs).
      EXPECT_TRUE(sa == "completed" || sb == "completed") << sa << " / " << sb;
      if (!force) {
        EXPECT_NE(sa == "completed", sb == "completed") << sa << " / " << sb;
        for (const std::string& s : {sa, sb})
          EXPECT_TRUE(s == "completed" || s == "claimed by another batch" || s == "input error")
              << s;
      }
      EXPECT_EQ(without_stamp(dir.lines(folder + "/LAB6LAB6NC.GPN")), report);
      EXPECT_EQ(without_stamp(dir.lines(folder + "/console.txt")), console);
      EXPECT_FALSE(dir.exists(folder + "/" + CLAIM_FILE));
    }
    if (force) {
      EXPECT_EQ(status_a, 0);
      EXPECT_EQ(status_b, 0);
    }
  }
}

}  // namespace
}  // namespace granul::test
