// Reading back what the plot engine wrote: the cells of a page and the points of a block.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace granul::test {

constexpr int PLOT_UNIT = 15;
constexpr int EXPORT_UNIT = 16;
constexpr int PAGE_LINES = 57;  // four headings, two rulers, fifty grid rows, the scale line

// The character of grid cell (row, column) of a page: grid row r is page line 5 + r, and
// grid column j stands in print column 10 + j.
inline char cell(const std::vector<std::string>& page, int row, int column) {
  return page.at(static_cast<std::size_t>(4 + row)).at(static_cast<std::size_t>(9 + column));
}

// The cells of a page holding `symbol`, as (row, column) pairs, top row first.
inline std::vector<std::pair<int, int>> cells_with(const std::vector<std::string>& page,
                                                   char symbol) {
  std::vector<std::pair<int, int>> found;
  for (int row = 1; row <= 50; ++row) {
    for (int column = 1; column <= 100; ++column) {
      if (cell(page, row, column) == symbol) found.emplace_back(row, column);
    }
  }
  return found;
}

struct BlockPoint {
  double x, y;
};

// The point lines of function `f` (1 or 2) in a block, read as numbers.
inline std::vector<BlockPoint> block_points(const std::vector<std::string>& block, int f) {
  std::vector<BlockPoint> points;
  const std::string heading = " FUNCTION " + std::to_string(f) + " ";
  bool inside = false;
  for (const std::string& line : block) {
    if (line.rfind(" FUNCTION ", 0) == 0 || line.rfind(" END PLOT DATA", 0) == 0) {
      inside = line.rfind(heading, 0) == 0;
      continue;
    }
    if (!inside) continue;
    EXPECT_EQ(line.size(), 25u) << "point line '" << line << "'";
    char* end = nullptr;
    const double x = std::strtod(line.c_str(), &end);
    const double y = std::strtod(end, nullptr);
    points.push_back({x, y});
  }
  return points;
}

// The pages of a plot file, each starting at a line with "1" in column 1.
inline std::vector<std::vector<std::string>> pages_of(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> pages;
  for (const std::string& line : lines) {
    if (!line.empty() && line[0] == '1') pages.emplace_back();
    if (!pages.empty()) pages.back().push_back(line);
  }
  return pages;
}

// The blocks of a plot-data file, from each " BEGIN PLOT DATA" line to its " END PLOT DATA".
inline std::vector<std::vector<std::string>> blocks_of(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> blocks;
  for (const std::string& line : lines) {
    if (line.rfind(" BEGIN PLOT DATA", 0) == 0) blocks.emplace_back();
    if (!blocks.empty()) blocks.back().push_back(line);
  }
  return blocks;
}

}  // namespace granul::test
