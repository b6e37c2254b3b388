// The three signals that end a run or a tool, as a table of test cases.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>

namespace granul::test {

struct SignalCase {
  int signal;
  const char* name;
};

inline void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

inline auto stop_signals() {
  return ::testing::Values(SignalCase{SIGINT, "SIGINT"}, SignalCase{SIGTERM, "SIGTERM"},
                           SignalCase{SIGHUP, "SIGHUP"});
}

inline std::string signal_case_name(const ::testing::TestParamInfo<SignalCase>& p) {
  return p.param.name;
}

}  // namespace granul::test
