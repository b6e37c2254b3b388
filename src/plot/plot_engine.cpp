// The character plot engine: texts and label words, the plot-data block, the grid and the page.
#include "plot/plot_engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/fixed_format.h"

namespace granul {

namespace {

constexpr float ROWS_PER_RANGE = 47.5f;     // YMIN on row 50, YMAX on row 2
constexpr float COLUMNS_PER_RANGE = 95.0f;  // XMIN on column 0, XMAX on column 95
constexpr float OFFSET_LIMIT = 1.0e6f;      // offsets beyond it land on the border all the same
constexpr int FILE_NAME = 26;

const std::string RULER = [] {
  std::string r;
  for (int i = 0; i < 10; ++i) r += "|....|....";
  return r + "|";
}();

using Grid = std::array<std::string, PLOT_ROWS>;

// One line of a layout, written to a unit.
void put(Units& units, int unit, const Layout& layout, std::initializer_list<FmtArg> values = {}) {
  units.write(unit, format_line(layout, values));
}

void put(Units& units, int unit, std::string_view layout,
         std::initializer_list<FmtArg> values = {}) {
  put(units, unit, Layout(layout), values);
}

// Rows or columns per unit of a range; a range of zero width maps every point to offset 0.
float scale_factor(float cells, float lo, float hi) {
  const float width = hi - lo;
  return width == 0.0f ? 0.0f : cells / width;
}

// Nearest integer to a grid offset, halves away from zero; a NaN offset is 0.
int nearest_offset(float v) {
  if (std::isnan(v)) return 0;
  v = std::clamp(v, -OFFSET_LIMIT, OFFSET_LIMIT);
  return static_cast<int>(v >= 0.0f ? v + 0.5f : v - 0.5f);
}

// The first `used` characters of a text, blank-padded to 80.
std::string text80(const std::string& text, int used) {
  return pad(pad(text, static_cast<std::size_t>(std::clamp(used, 0, PLOT_TEXT))), PLOT_TEXT);
}

struct Function {
  std::span<const float> x, y;
  int n;
  char symbol;
};

void check_points(const Function& f) {
  if (f.n > static_cast<int>(f.x.size()) || f.n > static_cast<int>(f.y.size())) {
    throw std::invalid_argument("PRNPLT: " + std::to_string(f.n) +
                                " points asked for, fewer given");
  }
}

// Marks the points on the grid and writes their lines to the block; a point that is not a
// pair of numbers stays off the block.
void plot_function(Units& units, int IUDAT, Grid& grid, const Function& f, float XMIN, float XMAX,
                   float YMIN, float YMAX) {
  static const Layout POINT("E12.5 1X E12.5");
  for (int i = 1; i <= f.n; ++i) {
    const float x = f.x[static_cast<std::size_t>(i - 1)];
    const float y = f.y[static_cast<std::size_t>(i - 1)];
    const GridCell c = grid_cell(x, y, XMIN, XMAX, YMIN, YMAX);
    grid[static_cast<std::size_t>(c.row - 1)][static_cast<std::size_t>(c.column - 1)] = f.symbol;
    if (std::isfinite(x) && std::isfinite(y)) put(units, IUDAT, POINT, {x, y});
  }
}

struct Texts {
  std::string title, xlab, ylab;  // 80 characters each
  std::string xword, yword;       // the labels as single words
  std::string file1, file2;       // 26 characters each
};

void write_block_heading(Units& units, int IUDAT, const Texts& t, float XMIN, float XMAX,
                         float YMIN, float YMAX) {
  put(units, IUDAT, "' BEGIN PLOT DATA. EXTRACT TO SUIT LOCAL PLOT PACKAGE.'");
  put(units, IUDAT, "' PLOT DATA FROM FILES: '");
  put(units, IUDAT, "1X A26 ' AND ' A26", {t.file1, t.file2});
  put(units, IUDAT, "' TITLE: '");
  put(units, IUDAT, "A80", {t.title});
  put(units, IUDAT, "' HORIZONTAL AXIS: '");
  put(units, IUDAT, "A80", {t.xlab});
  put(units, IUDAT, "' VERTICLE AXIS: '");
  put(units, IUDAT, "A80", {t.ylab});
  put(units, IUDAT, "'     XMIN         XMAX         YMIN         YMAX    '");
  put(units, IUDAT, "4(1X E12.5)", {XMIN, XMAX, YMIN, YMAX});
}

void write_function_heading(Units& units, int IUDAT, int number, const Texts& t) {
  put(units, IUDAT, "' FUNCTION ' I1 ' ' A ' ' A", {number, t.xword, t.yword});
}

// The page: four heading lines of 130 columns, the rulers, the fifty grid rows, the scale.
void write_page(Units& units, int IUPLT, const Texts& t, const Grid& grid, float XMIN, float XMAX,
                float YMIN, float YMAX) {
  put(units, IUPLT, "'1DATA FROM FILES: ' A26 ' AND ' A26 A55", {t.file1, t.file2, pad("", 55)});
  put(units, IUPLT, "' TITLE....' A80 A40", {t.title, pad("", 40)});
  put(units, IUPLT, "' HORIZONTAL AXIS....' A80 A30", {t.xlab, pad("", 30)});
  put(units, IUPLT, "' VERTICLE AXIS....' A80 A32", {t.ylab, pad("", 32)});
  put(units, IUPLT, "1X E9.2 A101", {YMAX, RULER});
  static const Layout ROW("9X A1 A100 '.'");
  for (int row = 1; row <= PLOT_ROWS; ++row) {
    const std::string_view margin = row % 10 == 0 ? "-" : ".";
    put(units, IUPLT, ROW, {margin, grid[static_cast<std::size_t>(row - 1)]});
  }
  put(units, IUPLT, "1X F9.5 A101", {YMIN, RULER});
  const float XMID = (XMAX + XMIN) * 0.5f;
  put(units, IUPLT, "6X F8.3 43X F8.3 43X F8.3", {XMIN, XMID, XMAX});
}

}  // namespace

GridCell grid_cell(float x, float y, float XMIN, float XMAX, float YMIN, float YMAX) {
  const float SY = scale_factor(ROWS_PER_RANGE, YMIN, YMAX);
  const float SX = scale_factor(COLUMNS_PER_RANGE, XMIN, XMAX);
  GridCell c;
  c.row = std::clamp(PLOT_ROWS - nearest_offset((y - YMIN) * SY), 1, PLOT_ROWS);
  c.column = std::clamp(nearest_offset((x - XMIN) * SX), 1, PLOT_COLS);
  return c;
}

std::string label_word(const std::string& label, int used) {
  std::string word = pad(label, static_cast<std::size_t>(std::clamp(used, 0, PLOT_TEXT)));
  word.erase(word.find_last_not_of(' ') + 1);  // npos + 1 is 0: an all-blank label is empty
  std::replace(word.begin(), word.end(), ' ', '_');
  return word;
}

void PRNPLT(Units& units, int IUDAT, int IUPLT, float XMIN, float XMAX, float YMIN, float YMAX,
            std::span<const float> X1, std::span<const float> Y1, int N1, const std::string& PTITLE,
            const std::string& XLAB, const std::string& YLAB, std::span<const float> X2,
            std::span<const float> Y2, int N2, int LT, int LX, int LY, const std::string& FILE1,
            const std::string& FILE2) {
  const Texts t{text80(PTITLE, LT),   text80(XLAB, LX),     text80(YLAB, LY),
                label_word(XLAB, LX), label_word(YLAB, LY), pad(FILE1, FILE_NAME),
                pad(FILE2, FILE_NAME)};
  const Function f1{X1, Y1, std::max(N1, 0), '*'};
  const Function f2{X2, Y2, std::max(N2, 0), 'X'};
  check_points(f1);
  check_points(f2);
  Grid grid;
  grid.fill(std::string(PLOT_COLS, ' '));

  write_block_heading(units, IUDAT, t, XMIN, XMAX, YMIN, YMAX);
  write_function_heading(units, IUDAT, 1, t);
  plot_function(units, IUDAT, grid, f1, XMIN, XMAX, YMIN, YMAX);
  // Function 2 is drawn after function 1, so its "X" covers a "*" on the same cell.
  if (f2.n > 0) {
    write_function_heading(units, IUDAT, 2, t);
    plot_function(units, IUDAT, grid, f2, XMIN, XMAX, YMIN, YMAX);
  }
  write_page(units, IUPLT, t, grid, XMIN, XMAX, YMIN, YMAX);
  put(units, IUDAT, "' END PLOT DATA. EDIT TO SUIT LOCAL PLOT PACKAGE.'");
}

}  // namespace granul
