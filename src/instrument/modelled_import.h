// granul import --instrument: the reference pattern made from an instrument model at exactly
// the windows, steps and labels of the broadened pattern's blocks.
#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <string>
#include <vector>

#include "import/import_command.h"
#include "import/writers.h"
#include "instrument/instrument_model.h"

namespace granul {

struct ModelledReferenceOptions {
  std::string instrument;            // the model file; empty: the ordinary import
  bool allow_extrapolation = false;  // make reflections far outside the standard's range
};

// Adds --instrument and --allow-extrapolation to the import's subcommand; with --instrument the
// reference pattern is not read but made, so --reference is not needed then.
void add_modelled_reference_options(CLI::App& import, ModelledReferenceOptions& m);

// The import the options ask for: the ordinary one, or the modelled reference.
int run_import_command(const ImportOptions& o, const ModelledReferenceOptions& m, std::ostream& out,
                       std::ostream& err);

constexpr double MODEL_PEAK_COUNTS = 1e6;    // counts at the top of every modelled line
constexpr double MODEL_TIME = 100.0;         // s per point stated for the modelled counts
constexpr double EXTRAPOLATION_LIMIT = 5.0;  // degrees 2-theta beyond the standard's reflections

// The modelled reference blocks for the broadened blocks: each the model's line on the block's
// grid, its centroid at the broadened block's, noise-free, peak MODEL_PEAK_COUNTS in MODEL_TIME.
// K-alpha1 alone when `ka1_only` or when the model's radiation has no K-alpha2 line. Throws
// std::runtime_error naming the reflection: a wavelength other than the model's, a block with no
// line, a width the law makes negative there, or an angle more than EXTRAPOLATION_LIMIT outside the
// standard's reflections unless allowed
// (`extrapolated` then lists the reflections made so).
std::vector<PatternBlock> modelled_blocks(const InstrumentModel& m,
                                          const std::vector<PatternBlock>& broadened, bool ka1_only,
                                          bool allow_extrapolation,
                                          std::vector<std::string>& extrapolated);

}  // namespace granul
