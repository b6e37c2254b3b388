// The bundled example run once by the classic program and once by `granul run`, each in a
// folder of its own, for the tests of the page and of the results files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "support/big_pair.h"
#include "support/tool_run.h"

namespace granul::test {

constexpr const char* EXAMPLE_NAME = "LAB6LAB6NC";

inline void copy_example_inputs(const RunFolder& f) {
  for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN", "answers.txt"}) {
    f.copy_example(name);
  }
}

// A classic run of the example, through the console dialogue.
inline std::unique_ptr<RunFolder> classic_example_run() {
  auto f = std::make_unique<RunFolder>();
  copy_example_inputs(*f);
  const RunResult r = f->run(f->lines("answers.txt"));
  EXPECT_EQ(r.status, 0) << r.errors;
  return f;
}

// The same run through `granul run`, which also writes the results files.
inline std::unique_ptr<RunFolder> tool_example_run() {
  auto f = std::make_unique<RunFolder>();
  copy_example_inputs(*f);
  const RunResult r = run_tool(
      f->path(), {"run", "--reference", "LAB6", "--broadened", "LAB6NC", "--instructions", "LAB6"});
  EXPECT_EQ(r.status, 0) << r.errors;
  return f;
}

inline std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The inline SVG figures of a page, in order.
inline std::vector<std::string> svgs_of(const std::string& html) {
  std::vector<std::string> svgs;
  for (std::size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at)) {
    const std::size_t end = html.find("</svg>", at);
    if (end == std::string::npos) break;
    svgs.push_back(html.substr(at, end + 6 - at));
    at = end;
  }
  return svgs;
}

// Self-contained: nothing for a browser to fetch (the SVG name space is only a name).
inline void expect_fetches_nothing(std::string html) {
  const std::string svg_space = "xmlns=\"http://www.w3.org/2000/svg\"";
  for (std::size_t at; (at = html.find(svg_space)) != std::string::npos;)
    html.erase(at, svg_space.size());
  EXPECT_EQ(html.find(" src="), std::string::npos);
  EXPECT_EQ(html.find("http://"), std::string::npos);
  EXPECT_EQ(html.find("https://"), std::string::npos);
}

// Fifty reflections (the most a run holds) of 400 points each, every plot switched on, run by
// `granul run`. Longer scans make no larger page: a panel spans six broadened FWHM, and draws at
// most 400 points of a profile.
inline std::unique_ptr<RunFolder> fifty_reflection_run() {
  auto f = std::make_unique<RunFolder>();
  const BigPair pair = big_pair(50, 400);
  f->write("BIGR.IDL", pair.reference);
  f->write("BIGB.IDL", pair.broadened);
  f->write("BIG.GIN", {"O       N N Y Y Y N Y Y Y Y Y Y Y Y Y Y Y Y Y Y",
                       "Q NUMBERS    60  10  50 100 150  10", "E"});
  const RunResult r = run_tool(
      f->path(), {"run", "--reference", "BIGR", "--broadened", "BIGB", "--instructions", "BIG"});
  EXPECT_EQ(r.status, 0) << r.errors;
  return f;
}
constexpr const char* FIFTY_NAME = "BIGRBIGB";

// Where a scan of a pattern file has its highest count, read from the file's fixed columns
// apart from the program: label (columns 1-12 of the header), angle and step, degrees.
struct ScanPeak {
  std::string label;
  double first = 0, step = 0, angle = 0;
};

inline std::vector<ScanPeak> scan_peaks(const fs::path& pattern_file) {
  const std::vector<std::string> lines = read_lines(pattern_file);
  std::vector<ScanPeak> peaks;
  for (std::size_t at = 1; at < lines.size();) {
    const std::string& h = lines[at];
    ScanPeak p;
    p.label = h.substr(0, 12);
    const int n = std::stoi(h.substr(12, 4));
    p.first = std::stod(h.substr(26, 10));
    p.step = std::stod(h.substr(46, 10));
    double top = -1e300;
    for (int i = 0; i < n; ++i) {
      const double count = std::stod(lines[at + 1 + static_cast<std::size_t>(i)]);
      if (count > top) {
        top = count;
        p.angle = p.first + i * p.step;
      }
    }
    peaks.push_back(p);
    at += static_cast<std::size_t>(n) + 2;  // the header, the counts and the next lead-in line
  }
  return peaks;
}

}  // namespace granul::test
