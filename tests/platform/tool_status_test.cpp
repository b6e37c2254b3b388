/*
 * Pins down what run_tool_command makes of a tool's command. A table runs a success, the shared
 * failures and two failures of the tool's own, and compares the returned status and the exact text
 * on the error stream. Each case hands its callback to run_failing, which adds the tool's own
 * handlers. The last test shows that an exception fitting no handler passes through and writes
 * nothing.
 */
#include "platform/tool_status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace granul {
namespace {

struct OwnRefusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A tool whose command throws `failure`, with failures of its own: a refusal that gives way to
// a signal, and any other runtime error with status 3.
int run_failing(const std::function<void()>& failure, std::ostream& err) {
  // An OwnRefusal is a std::runtime_error too and fits both handlers; the "own" case expects the
  // one listed first, with status 1 and the "refused: " prefix.
  return run_tool_command(
      err, "demo",
      [&] {
        failure();
        return 0;
      },
      OwnFailure<OwnRefusal>{"refused: ", STATUS_REFUSED, true},
      OwnFailure<std::runtime_error>{"", 3});
}

TEST(ToolStatus, EveryToolMapsTheSharedFailuresAlikeAndItsOwnThroughItsHandler) {
  struct Case {
    const char* what;
    std::function<void()> failure;
    int status;
    std::string line;
  };
  const Case cases[] = {
      {"done", [] {}, 0, ""},
      {"input", [] { throw InputError("A.IDL line 3: bad"); }, 2,
       "granul demo: A.IDL line 3: bad\n"},
      {"write", [] { throw WriteError("/full/OUT.GRP", ENOSPC); }, 4,
       "granul demo: cannot write /full/OUT.GRP: No space left on device\n"},
      {"signal", [] { throw Interrupted{SIGTERM}; }, 128 + SIGTERM,
       "granul demo: interrupted by SIGTERM; no output was written\n"},
      {"own", [] { throw OwnRefusal("no lines"); }, 1, "granul demo: refused: no lines\n"},
      {"own, second kind", [] { throw std::runtime_error("odd"); }, 3, "granul demo: odd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream err;
    EXPECT_EQ(run_failing(c.failure, err), c.status);
    EXPECT_EQ(err.str(), c.line);
  }
}

TEST(ToolStatus, AFailureOfNoKindListedIsLeftToTheCaller) {
  std::ostringstream err;
  EXPECT_THROW(run_failing([] { throw std::logic_error("bug"); }, err), std::logic_error);
  // No handlers are given here. A lambda that only throws would deduce void, so `-> int` states
  // the command's type.
  EXPECT_THROW(run_tool_command(err, "demo", []() -> int { throw std::logic_error("bug"); }),
               std::logic_error);
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace granul
