// The program's seventeen named records, with their fields in record order. They are plain
// data: each phase of a run takes the records it reads and writes, and only the driver holds
// them all together (with the console and the file units) as the run state.
#pragma once

#include <string>

#include "platform/complex.h"
#include "platform/table.h"

namespace granul {

constexpr int MAXREF = 50;    // reflections per run
constexpr int MAXPTS = 2000;  // points per scan
constexpr int MAXTAB = 2048;  // entries of a profile array and of a Fourier table
constexpr int MAXCOF = 120;   // coefficients per reflection
constexpr int MAXSUB = 10;    // Warren-Averbach subsets
constexpr int LUREF = 10;     // unit of the reference pattern file
constexpr int LUBRD = 11;     // unit of the broadened pattern file

inline std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// File numbers, run switches and the peak measures of the current reflection.
struct RecordIO {
  int LUEXP = 0, LUPLT = 0, LUINS = 0;
  int LFCOEF = 0, LSTOKE = 0, LAVAL = 0, LSTRN = 0;
  int LPLRAW = 0, LVOLUM = 0, LPLFCO = 0, LPLUFO = 0;
  Table<int, 9> LMETH;
  int LPLEPS = 0, LPLFCL = 0, LPLFCD = 0;
  int LUREP = 0, LUSCR = 0;
  Table<float, 3> PLOTL;
  int IREF = 0;
  float SMOMR = 0, SMOMB = 0, SMOMU = 0;
  float GFWHM = 0;
  float TTSPAN = 0;
  float SCEN = 0;
  float FWHMU = 0, SPSMU = 0, BINTU = 0;
  float CTHL = 0, STHL = 0;
  float DAMP = 0, EXPON = 0;
  float FWHMR = 0, FWHMB = 0;
  float BINTR = 0, BINTB = 0;
  float AREAR = 0, AREAB = 0;
  float CENR = 0, CENB = 0;
  int ISTOKS = 0;
};

// Reflections and background points requested.
struct RecordINPT {
  int NREFS = 0;
  int NBKPT = 0;
};

// Coefficient counts and the Fourier tables.
struct RecordFOUR {
  int NSTOK = 0;
  float STEPL = 0;
  Table<Complex, 2048> FREF;
  Table<Complex, 2048> FBRO;
  Table<Complex, 2049> STOKES;
  Table2<float, 120, 50> FCTAB;
  Table<float, 120> FCOEF;
  Table<float, 2050> WORK;
  Table<int, 2050> IWORK;
};

// Reflection labels: column 1 the directory, columns 2-11 the user's subsets 1-10.
struct RecordEMERGC {
  Table2<std::string, 50, 11> LABELS{blanks(12)};
};

// Per-reflection tables, subsets and Warren-Averbach results.
struct RecordEMERG {
  // The coefficients kept per reflection; the current Fourier table length and its half.
  Table<int, 50> NCOEF;
  int NFFT = 0, NHALF = 0;
  // Each reflection's scan: points, 1/d at the first point, theta step (radians).
  Table<int, 50> NPTSR;
  Table<float, 50> SBEGR, DTHR;
  // The relative excess breadth (FWHMB - FWHMR) / FWHMR, and FWHMR.
  Table<float, 50> RFWHM, FWREF;
  int NSUBS = 0;              // Warren-Averbach subsets
  Table<float, 2049> FTWORK;  // work table of the complex transform
  Table<int, 50> NFFTR;       // the table length planned for each reflection
  // The subsets: members of each, and their directory indices.
  Table<int, 10> NSUB;
  Table2<int, 50, 10> ISUB;
  Table<float, 50> S2REF;    // (1/d)^2 of each reference centroid
  Table2<float, 3, 50> FCL;  // unfolded coefficients at the column lengths PLOTL
  // The Stokes moduli before limiting, as plotted; the subset being analysed.
  Table<float, 120> STKMAG;
  int NMAG = 0, ISET = 0;
  // 1/d of each reference and broadened centroid; the final damping parameter and exponent.
  Table<float, 50> SCENR, SCENB;
  Table<float, 50> DAMPR, EXPNR;
  Table<float, 120> EPSL;  // rms strain at L = (n - 1) * 10 angstroms
  // The special control of each reflection: method signal and weight power.
  Table<int, 50> MSIGR;
  Table<float, 50> WPOWR;
};

// Size results and per-reflection scan spans.
struct RecordSZDATA {
  Table<float, 120> AL;
  Table<float, 50> DLSTEP;
  Table<float, 50> SSPAN;
  float DSIZE = 0;
};

// The current reflection pair's profiles.
struct RecordRECRD9 {
  int NPTS = 0;
  // The reference and broadened profiles and the variances of their count rates.
  Table<float, 2048> REFY, REFV;
  Table<float, 2048> BROY, BROV;
  // The two profiles on the uniform 1/d grid.
  Table<float, 2048> REFS, BROS;
};

// Geometry and counting of the current scan.
struct RecordRECRD7 {
  float TTBEG = 0, TTMID = 0, TTEND = 0, DELTT = 0;
  float TPEAK = 0, TBKG = 0;
  int NPEAK = 0, NBKG = 0;
};

struct RecordRECRD2 {
  float WAVLEN = 0;
};

struct RecordCRCRD7 {
  std::string HKLLAB = blanks(12);
};

// Centroids.
struct RecordCNTRD {
  float XCENR = 0;
  int ICENR = 0, ICENB = 0;
  int NPMAX = 0;
  float XCENU = 0;
};

struct RecordSSCAL {
  float SBEG = 0, SDEL = 0;
};

struct RecordRAD {
  float DEGRAD = 0;
  float THBEG = 0, DTHETA = 0, THEND = 0, THMID = 0;
};

struct RecordFILE {
  int LUPAT = 0;
  int IEOF = 0;
};

struct RecordFILNAM {
  std::string FNREF = blanks(26);
  std::string FNBRD = blanks(26);
};

struct RecordCINPT {
  std::string TTLREF = blanks(6);
  std::string TTLBRD = blanks(6);
};

struct RecordCRCRD1 {
  std::string TITLE = blanks(53);
  std::string DATE = blanks(19);
};

// The seventeen records by themselves: what a run holds once its files are attached and its
// parameters read, so that further runs (replicas) can start from the same point.
struct RunRecords {
  RecordIO IO;
  RecordINPT INPT;
  RecordFOUR FOUR;
  RecordEMERGC EMERGC;
  RecordEMERG EMERG;
  RecordSZDATA SZDATA;
  RecordRECRD9 RECRD9;
  RecordRECRD7 RECRD7;
  RecordRECRD2 RECRD2;
  RecordCRCRD7 CRCRD7;
  RecordCNTRD CNTRD;
  RecordSSCAL SSCAL;
  RecordRAD RAD;
  RecordFILE FILE;
  RecordFILNAM FILNAM;
  RecordCINPT CINPT;
  RecordCRCRD1 CRCRD1;
};

}  // namespace granul
