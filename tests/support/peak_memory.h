// The real granul binary run in a child process of its own, with its peak resident memory as
// the kernel counts it (wait4's ru_maxrss), for tests that bound what a hostile file costs.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace granul::test {

// Under AddressSanitizer the binary's memory is its shadow and quarantine as much as its own:
// bounds on its peak hold only for the plain build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool PEAK_IS_THE_PROGRAMS = false;
#else
inline constexpr bool PEAK_IS_THE_PROGRAMS = true;
#endif

struct MeasuredRun {
  int status = -1;
  std::string errors;  // standard error
  long peak_kib = 0;   // the child's largest resident set, KiB
};

inline MeasuredRun run_measured(const std::filesystem::path& folder,
                                const std::vector<std::string>& args) {
  const std::filesystem::path err = folder / "measured.err";
  std::vector<std::string> argv_text = {GRANUL_EXE};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The kernel counts the pages the child shares with this process at the fork in its peak, so
  // a test frees what it built before it calls this (large blocks go back to the system).
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::chdir(folder.c_str()) != 0) ::_exit(120);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(argv[0], argv.data());
    ::_exit(121);
  }
  MeasuredRun r;
  int raw = 0;
  struct rusage usage = {};
  if (pid < 0 || ::wait4(pid, &raw, 0, &usage) != pid) return r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.peak_kib = usage.ru_maxrss;
  std::ifstream e(err);
  std::stringstream ss;
  ss << e.rdbuf();
  r.errors = ss.str();
  return r;
}

}  // namespace granul::test
