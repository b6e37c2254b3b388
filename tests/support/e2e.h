// Runs the real granul binary in a fresh temporary folder with answers on standard input.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace granul::test {

namespace fs = std::filesystem;

inline std::vector<std::string> read_lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline void write_lines(const fs::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const std::string& line : lines) out << line << '\n';
}

struct RunResult {
  int status = -1;                  // exit status of granul
  std::vector<std::string> console;  // standard output, line by line
  std::string errors;                // standard error
};

// A temporary folder of its own for one test, removed afterwards.
class RunFolder {
 public:
  RunFolder() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("granul-e2e-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  ~RunFolder() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  const fs::path& path() const { return dir_; }
  fs::path operator/(const std::string& name) const { return dir_ / name; }
  bool exists(const std::string& name) const { return fs::exists(dir_ / name); }
  void write(const std::string& name, const std::vector<std::string>& lines) const {
    write_lines(dir_ / name, lines);
  }
  std::vector<std::string> lines(const std::string& name) const { return read_lines(dir_ / name); }
  void copy_example(const std::string& name) const {
    fs::copy_file(fs::path(GRANUL_SOURCE_DIR) / "examples" / name, dir_ / name,
                  fs::copy_options::overwrite_existing);
  }
  // The NIST SRM 660c scan of examples/data without its _diffrn_radiation_type line, so that it
  // names no wavelength, written here as NAME; returns its path.
  std::string write_nist_without_radiation(const std::string& name) const {
    std::vector<std::string> kept;
    for (const std::string& line : read_lines(fs::path(GRANUL_SOURCE_DIR) / "examples" / "data" /
                                              "nist_srm660c_lab6_cuka.cif")) {
      if (line.rfind("_diffrn_radiation_type", 0) != 0) kept.push_back(line);
    }
    write(name, kept);
    return (dir_ / name).string();
  }

  // Runs granul here with the answers, one per line, on standard input.
  RunResult run(const std::vector<std::string>& answers) const {
    write("answers.in", answers);
    const fs::path out = dir_ / "console.out";
    const fs::path err = dir_ / "console.err";
    const std::string command = "cd '" + dir_.string() + "' && '" + GRANUL_EXE +
                                "' < answers.in > console.out 2> console.err";
    const int raw = std::system(command.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.console = read_lines(out);
    std::ifstream e(err);
    std::stringstream ss;
    ss << e.rdbuf();
    r.errors = ss.str();
    return r;
  }

 private:
  fs::path dir_;
};

// Runs in `folder` for its lifetime and then returns to where it was. Declare it before the run
// state of an in-process run, so the state closes its files before the folder is left.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : old_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~WorkingFolder() {
    std::error_code ec;
    fs::current_path(old_, ec);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path old_;
};

// The index of the first line equal to `line` at or after `from`, or -1.
inline int find_line(const std::vector<std::string>& lines, const std::string& line,
                     std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (lines[i] == line) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace granul::test
