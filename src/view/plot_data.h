// The plot-data export (.GEX) read back: one block per plot of the run, in the order drawn,
// with its texts, its scale and the points of its one or two functions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace granul {

struct PlotPoint {
  double x = 0, y = 0;
};

struct PlotBlock {
  int number = 0;                 // 1 for the first block of the file
  int first_line = 0;             // line of its BEGIN line, from 1
  std::string files;              // the line naming the two pattern files
  std::string title, xlab, ylab;  // the 80-character texts, trailing blanks dropped
  // The scale; missing where the export wrote a field of asterisks.
  std::optional<double> XMIN, XMAX, YMIN, YMAX;
  std::vector<PlotPoint> f1, f2;
  bool has_f2 = false;
};

// What a block shows, told by its title.
enum class PlotKind {
  RawProfile,          // a background-corrected scan
  UnfoldedProfile,     // the unfolded profile of a pair
  StokesCoefficients,  // unfolded coefficients and Stokes moduli against harmonic number
  BreadthCase,         // one integral-breadth case: points and fitted line
  CoefficientsAtL,     // coefficients of all reflections against (1/d)**2 at one length
  Strain,              // rms strain against column length
  Size,                // A(L) and its initial-slope line
  Other
};
PlotKind kind_of(const PlotBlock& block);
const char* kind_name(PlotKind kind);  // a short word: "raw", "unfolded", "stokes", ...

// Reads the blocks of an export; `source` names it in errors. A block that breaks off, a line
// that is not the one its place in the block calls for, or a number that cannot be read throws
// InputError naming the source and the line.
std::vector<PlotBlock> read_plot_data(const std::vector<std::string>& lines,
                                      const std::string& source);
std::vector<PlotBlock> read_plot_data_file(const std::filesystem::path& path);

// The lines of a text file; InputError naming it when it cannot be opened.
std::vector<std::string> read_text_lines(const std::filesystem::path& path);

}  // namespace granul
