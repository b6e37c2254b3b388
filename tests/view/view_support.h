// The bundled example run once by the classic program and once by `granul run`, each in a
// folder of its own, for the tests of the page and of the results files.
#pragma once

#include <gtest/gtest.h>

#include <memory>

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

}  // namespace granul::test
