// The profiles of each reflection of a classic run, taken from its plot-data blocks and placed
// at the angles of the pattern files' scans, not where the printer plot draws them (about the
// centroid, which moves a peak by the centroid's distance from the scan's middle).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "import/writers.h"
#include "view/pair_breadths.h"
#include "view/plot_data.h"
#include "view/svg_chart.h"

namespace granul {

// The scans of one pattern file of the run.
struct PatternScans {
  std::string file;  // as the report names it
  std::vector<PatternBlock> scans;
  std::string problem;  // why the file could not be read; empty when it was
};

// The file the report names, found beside the run's outputs in `folder` unless its name is
// absolute. A file that is missing or cannot be read is no error: `problem` says why.
PatternScans read_pattern_scans(const std::filesystem::path& folder, const std::string& file);

struct ReflectionProfiles {
  std::string label;  // twelve columns, as the run prints it
  // Background removed, at degrees two-theta, each scaled to a highest point of 1.
  std::vector<ChartPoint> reference, broadened, unfolded;
  // The unfolded coefficients and the Stokes coefficients' moduli against harmonic number.
  std::vector<ChartPoint> coefficients, stokes;
  std::vector<std::string> notes;  // where a profile could not be placed from its scan
};

// The label of a raw or unfolded profile block (its horizontal text), empty for other blocks.
std::string profile_label(const PlotBlock& block);

// One entry per label of the run, in its order; `labels` empty takes them from the blocks.
std::vector<ReflectionProfiles> reflection_profiles(
    const std::vector<PlotBlock>& blocks, std::vector<std::string> labels,
    const PatternScans& reference, const PatternScans& broadened,
    const std::map<std::string, PairBreadths>& rows);

}  // namespace granul
