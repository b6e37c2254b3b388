// The same inputs give the same files byte for byte, the date stamp aside: whatever the number
// of threads of the direct method, and under a locale with a decimal comma. The scratch file is
// kept through a second link made before the run, since a complete run deletes its own name.
#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <locale>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "control/driver.h"
#include "control/run_state.h"
#include "support/big_pair.h"
#include "support/e2e.h"

namespace granul::test {
namespace {

const char* const OUTPUTS[] = {"BIGRBIGB.GPN", "BIGRBIGB.GPL", "BIGRBIGB.GEX", "KEPT.SCR"};
const char* const DECIMAL_COMMA = "de_DE.UTF-8";

// The outputs of a run, stamps masked.
using Outputs = std::map<std::string, std::string>;

std::string masked(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  static const std::regex STAMP(" [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{2}/[A-Z]{3}/[0-9]{2} ");
  return std::regex_replace(s.str(), STAMP, " hh:mm:ss dd/MON/yy ");
}

// A folder with six reflections of 2000 points for the direct method, and a scratch file
// linked twice so that its records outlive the run.
void lay_out(const RunFolder& dir) {
  const BigPair pair = big_pair(6, 2000, 11);
  dir.write("BIGR.IDL", pair.reference);
  dir.write("BIGB.IDL", pair.broadened);
  dir.write("BIG.GIN", direct_instructions());
  dir.write("BIGRBIGB.SCR", {});
  fs::create_hard_link(dir / "BIGRBIGB.SCR", dir / "KEPT.SCR");
}

const std::vector<std::string> ANSWERS = {"BIGR", "BIGB", "Y", "Y", "BIG"};

Outputs outputs_of(const RunFolder& dir) {
  Outputs o;
  for (const char* name : OUTPUTS) o[name] = masked(dir / name);
  return o;
}

// The C and C++ locales of the process set for a scope, as a library might set them.
class LocaleInForce {
 public:
  explicit LocaleInForce(const char* name) {
    if (name == nullptr) return;
    const char* old = std::setlocale(LC_ALL, nullptr);
    saved_c_ = old ? old : "C";
    saved_ = std::locale::global(std::locale(name));
    std::setlocale(LC_ALL, name);
    set_ = true;
  }
  ~LocaleInForce() {
    if (!set_) return;
    std::locale::global(saved_);
    std::setlocale(LC_ALL, saved_c_.c_str());
  }
  LocaleInForce(const LocaleInForce&) = delete;
  LocaleInForce& operator=(const LocaleInForce&) = delete;

 private:
  bool set_ = false;
  std::string saved_c_;
  std::locale saved_;
};

// One run inside this process with `threads` threads for the direct method, under `locale`
// (none: as it stands) while the program runs.
Outputs run_here(int threads, const char* locale = nullptr) {
  RunFolder dir;
  lay_out(dir);
  {
    WorkingFolder here(dir.path());
    LocaleInForce in_force(locale);
    std::string answers;
    for (const std::string& a : ANSWERS) answers += a + "\n";
    std::istringstream in(answers);
    std::ostringstream out;
    auto rs = std::make_unique<RunState>(in, out);
    rs->threads = threads;
    EXPECT_EQ(run_granul(*rs), 0);
  }
  EXPECT_FALSE(dir.exists("BIGRBIGB.SCR"));  // deleted by the complete run
  return outputs_of(dir);
}

void expect_same(const Outputs& a, const Outputs& b) {
  for (const char* name : OUTPUTS) {
    EXPECT_FALSE(a.at(name).empty() && std::string(name) != "BIGRBIGB.GPL" &&
                 std::string(name) != "BIGRBIGB.GEX")
        << name << " is empty";
    EXPECT_TRUE(a.at(name) == b.at(name)) << name << " differs";
  }
}

TEST(Determinism, TheFilesDoNotDependOnTheNumberOfThreads) {
  const Outputs one = run_here(1);
  EXPECT_NE(one.at("BIGRBIGB.GPN").find("  UNF"), std::string::npos);
  EXPECT_NE(one.at("KEPT.SCR").find(" REFLECTION"), std::string::npos);
  for (const int threads : {2, 3, 8, 0}) {
    SCOPED_TRACE(threads);
    expect_same(run_here(threads), one);
  }
}

bool have_locale(const char* name) {
  try {
    std::locale l(name);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// The real binary with LC_ALL set.
Outputs run_binary(const std::string& lc_all) {
  RunFolder dir;
  lay_out(dir);
  dir.write("answers.in", ANSWERS);
  const std::string command = "cd '" + dir.path().string() + "' && LC_ALL=" + lc_all +
                              " LANG=" + lc_all + " '" + GRANUL_EXE +
                              "' < answers.in > console.out 2> console.err";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  return outputs_of(dir);
}

TEST(Determinism, ALocaleWithADecimalCommaChangesNothing) {
  if (!have_locale(DECIMAL_COMMA)) GTEST_SKIP() << DECIMAL_COMMA << " is not installed";
  const Outputs plain = run_binary("C");
  expect_same(run_binary(DECIMAL_COMMA), plain);
  // Even with the locale in force inside the process (as a library might set it), the
  // numbers are read and written with a point.
  expect_same(run_here(0, DECIMAL_COMMA), plain);
}

}  // namespace
}  // namespace granul::test
