// A signal sent to a busy import, instrument or fit: the tool stops within moments, says so on
// standard error, ends with 128 plus the signal's number and leaves none of its output files.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include "support/child.h"
#include "support/e2e.h"

namespace granul::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const fs::path SOURCE(GRANUL_SOURCE_DIR);
const std::string NIST = (SOURCE / "examples" / "data" / "nist_srm660c_lab6_cuka.cif").string();
const std::string SPECIMEN = (SOURCE / "examples" / "LAB6NC.xye").string();

// A scan of 1.5 million points (one line at 30 degrees), whose reading takes the import a while.
void write_long_scan(const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < 1500000; ++i) {
    const double tt = 5.0 + 1e-4 * i;
    std::fprintf(f, "%.4f %.1f\n", tt, 100.0 + 1000.0 * std::exp(-std::pow((tt - 30.0) / 0.1, 2)));
  }
  std::fclose(f);
}

struct BusyTool {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> outputs;  // files the tool would write
  std::chrono::milliseconds busy;    // well inside the tool's work, before any write
  int signal;
  const char* signal_name;
  // The tool's whole run takes seconds more than `busy` (on an idle machine: import 1 s,
  // instrument with leave-one-out 1 s, fit 2 s with its variations; the fit's signal comes
  // in the specimen's fit).
};

void PrintTo(const BusyTool& t, std::ostream* os) { *os << t.name; }

class InterruptedTool : public ::testing::TestWithParam<BusyTool> {};

TEST_P(InterruptedTool, StopsSoonWithItsStatusAndWritesNothing) {
  const BusyTool& t = GetParam();
  RunFolder dir;
  if (std::string(t.name) == "import") write_long_scan(dir / "long.xy");
  dir.write("empty.in", {});
  Child child(GRANUL_EXE, t.args, dir.path(), "empty.in", "tool.err");
  ASSERT_TRUE(child.started());
  // The console is read on its own thread, so the tool never waits on a full pipe.
  int status = 0;
  Clock::time_point ended;
  std::thread reader([&] {
    status = child.wait();
    ended = Clock::now();
  });
  std::this_thread::sleep_for(t.busy);
  const Clock::time_point sent = Clock::now();
  child.signal(t.signal);
  reader.join();
  EXPECT_EQ(status, 128 + t.signal);
  // A fraction of a second on an idle machine; the bound leaves room for a heavily loaded one
  // (an import's reading of its long file, which is not polled, took over 5 s there).
  EXPECT_LT(ended - sent, 10s);
  std::ifstream err(dir / "tool.err");
  const std::string errors((std::istreambuf_iterator<char>(err)), {});
  EXPECT_EQ(errors, "granul " + std::string(t.name) + ": interrupted by " + t.signal_name +
                        "; no output was written\n");
  for (const std::string& out : t.outputs) EXPECT_FALSE(dir.exists(out)) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Tools, InterruptedTool,
    ::testing::Values(
        BusyTool{"import",
                 {"import", "--reference", "long.xy", "--broadened", "long.xy", "--as", "R", "B",
                  "--peaks", "30:111", "--wavelength", "1.5405929"},
                 {"R.IDL", "B.IDL", "R.GIN"},
                 200ms,
                 SIGINT,
                 "SIGINT"},
        BusyTool{"instrument",
                 {"instrument", "--standard", NIST, "--cell", "4.15678", "--wavelength",
                  "1.5405929", "1.5444274", "--leave-one-out", "-o", "model.json"},
                 {"model.json"},
                 300ms,
                 SIGTERM,
                 "SIGTERM"},
        BusyTool{"fit",
                 {"fit", "--standard", NIST, "--standard-cell", "4.15678", "--standard-space-group",
                  "Pm-3m", "--specimen", SPECIMEN, "--cell", "4.15678", "--space-group", "Pm-3m"},
                 {"LAB6NC.fit.json", "LAB6NC.fit.csv", "LAB6NC.fit.txt"},
                 500ms,
                 SIGHUP,
                 "SIGHUP"}),
    [](const ::testing::TestParamInfo<BusyTool>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace granul::test
