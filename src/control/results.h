// The headline figures of a run, gathered as the run goes (per reflection, per integral-breadth
// case, per Warren-Averbach subset) for the tools that pass them on to other software. The
// classic program's files never depend on it.
#pragma once

#include <string>
#include <vector>

#include "control/unfolded_measures.h"

namespace granul {

// The reference and broadened profiles of a pair after background removal: their areas
// (count rate times degrees), highest points, and breadths as the breadth table prints them.
struct PairMeasures {
  float AREAR = 0, AREAB = 0;
  float PEAKR = 0, PEAKB = 0;  // highest background-corrected count rates
  float BINTR = 0, BINTB = 0;  // area over the height at the centroid, radians two-theta
  float FWHMR = 0, FWHMB = 0;  // radians two-theta
};

struct ReflectionResult : UnfoldedMeasures {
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
};

}  // namespace granul
