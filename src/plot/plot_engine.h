// The character plot engine: up to two point sets drawn on a 50 x 100 grid as one page of the
// plot file, and the same points written as one block of the plot-data file.
#pragma once

#include <span>
#include <string>

#include "platform/units.h"

namespace granul {

constexpr int PLOT_ROWS = 50;
constexpr int PLOT_COLS = 100;
constexpr int PLOT_TEXT = 80;  // characters of the title and of each axis label

// Grid cell of a point: row 1 is the top, column 1 the left. A point outside the scale lands
// on the nearest border; a NaN offset, and every offset of a zero-width range, counts as 0
// (the bottom row, the first column).
struct GridCell {
  int row = 0;
  int column = 0;
};
GridCell grid_cell(float x, float y, float XMIN, float XMAX, float YMIN, float YMAX);

// A label made into one word: its first `used` characters, trailing blanks dropped and every
// inner blank written as "_" (" SIN(THETA)/LAMBDA" gives "_SIN(THETA)/LAMBDA").
std::string label_word(const std::string& label, int used);

// Draws function 1 (X1, Y1, N1 points, "*") and function 2 (X2, Y2, N2 points, "X"; none when
// N2 <= 0) under the scale XMIN..XMAX, YMIN..YMAX: one block on IUDAT, one page on IUPLT.
// LT, LX, LY are the used lengths of PTITLE, XLAB, YLAB (at most 80); FILE1 and FILE2 the two
// pattern file names. A point with a coordinate that is not finite is drawn on the border and
// left out of the block, which holds numbers only. Keeps nothing between calls.
void PRNPLT(Units& units, int IUDAT, int IUPLT, float XMIN, float XMAX, float YMIN, float YMAX,
            std::span<const float> X1, std::span<const float> Y1, int N1, const std::string& PTITLE,
            const std::string& XLAB, const std::string& YLAB, std::span<const float> X2,
            std::span<const float> Y2, int N2, int LT, int LX, int LY, const std::string& FILE1,
            const std::string& FILE2);

}  // namespace granul
