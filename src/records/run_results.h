// The headline figures of a run, gathered as the run goes (per reflection, per integral-breadth
// case, per Warren-Averbach subset) for the tools that pass them on to other software. The
// classic program's files never depend on it.
#pragma once

#include <string>
#include <vector>

#include "records/unfolded_measures.h"

namespace granul {

// The reference and broadened profiles of a pair after background removal: their areas
// (count rate times degrees), highest points, and breadths as the breadth table prints them.
struct PairMeasures {
  float AREAR = 0, AREAB = 0;
  float PEAKR = 0, PEAKB = 0;  // highest background-corrected count rates
  float BINTR = 0, BINTB = 0;  // area over the height at the centroid, radians two-theta
  float FWHMR = 0, FWHMB = 0;  // radians two-theta
};

// Where a warning of the report belongs: the run as a whole, or one reflection (by its
// directory number IREF), integral-breadth case (K) or Warren-Averbach subset (ISET).
enum class WarningScope { RUN, REFLECTION, CASE, SUBSET };

struct WarningPlace {
  WarningScope scope = WarningScope::RUN;
  int number = 0;  // IREF, K or ISET; 0 for the run
};

// One warning the report printed, kept with the words it printed so that no tool has to read
// them back out of the report.
struct RunWarning {
  WarningPlace place;
  std::string code;  // a short name a script can test ("ill_behaved_stokes")
  std::string text;  // the report's lines, blanks trimmed, joined by one blank
  int item = 0;      // the table entry it concerns (a coefficient, a column length), from 1
};

// A figure the report marks not meaningful or not finite (and prints as it must) is NaN in
// these records, so that it leaves the tools as null and never as a plausible number.
struct ReflectionResult : UnfoldedMeasures {
  int IREF = 0;               // number in the reflection directory
  std::string label;          // 12 characters
  float XCENU = 0;            // unfolded centroid, table steps from 0
  float two_theta = 0;        // the centroid's two-theta, degrees
  float AREA = 0;             // sum of the unfolded profile
  float DAMP = 0, EXPON = 0;  // damping fitted to the coefficients
  int NCOEF = 0;
  std::vector<float> FCOEF;  // the coefficients kept
  PairMeasures pair;
};

struct CaseResult {
  int K = 0;          // 1 to 9
  std::string title;  // 25 characters
  float D = 0;        // <D>, angstroms
  float EPS = 0;      // epsilon
  float SLOPE = 0, B = 0;
  // Figures that stand at a bound rather than measured: "negative_slope" (epsilon set to 0),
  // "intercept_not_positive" (<D> set to the size of the smallest intercept, 1.0E8 angstroms).
  std::vector<std::string> flags;
};

struct SubsetResult {
  int ISET = 0;
  std::vector<std::string> members;  // directory labels, in subset order
  float DSIZE = 0;                   // effective crystallite size, angstroms
  int IS = 0, IE = 0, IT = 0;        // fitted range of A(L); upper index of the strain average
  float SLOPE = 0, B = 0;            // initial-slope line of A(L)
  float average_strain = 0;
  float strain50 = 0, strain100 = 0, strain200 = 0;
  std::vector<float> AL, EPSL;  // L(n) = (n - 1) * 10 angstroms, n = 1..NSTOK
  // "flat_initial_slope": the line is flatter than the shallowest slope taken, which then
  // sets the size.
  std::vector<std::string> flags;
};

// What ties the results files to their run: the report's stamp, and the files the run read
// with their digest (filled by the tool that ran it).
struct RunIdentity {
  std::string stamp;  // the report's date and time, trimmed
  std::vector<std::string> input_files;
  std::string input_digest;
};

struct RunResults {
  RunIdentity identity;
  PairMeasures pair;  // the pair being reduced, kept with its reflection by the summary
  std::vector<ReflectionResult> reflections;
  std::vector<CaseResult> cases;
  std::vector<SubsetResult> subsets;
  std::vector<RunWarning> warnings;  // in the order the report printed them
  WarningPlace place;                // where the next warning belongs, set by the phases
};

// The warnings of one place, in report order.
std::vector<const RunWarning*> warnings_at(const RunResults& results, WarningPlace place);

}  // namespace granul
