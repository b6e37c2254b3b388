// granul import end to end: the real binary on real files, and the classic program run on what
// it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "import/reflections.h"
#include "platform/fixed_format.h"
#include "support/e2e.h"

namespace granul::test {
namespace {

const fs::path EXAMPLES = fs::path(GRANUL_SOURCE_DIR) / "examples";
const std::string NIST_CIF = (EXAMPLES / "data" / "nist_srm660c_lab6_cuka.cif").string();
const std::string LAMBDA = "1.5405929";

// Runs `granul ARGS` in the folder; the output and errors come back as lines and text.
RunResult run_tool(const RunFolder& dir, const std::string& args) {
  const std::string command = "cd '" + dir.path().string() + "' && '" + GRANUL_EXE + "' " + args +
                              " > tool.out 2> tool.err";
  const int raw = std::system(command.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.console = dir.lines("tool.out");
  std::ifstream e(dir / "tool.err");
  std::stringstream ss;
  ss << e.rdbuf();
  r.errors = ss.str();
  return r;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// The classic run with the instruction file REF.GIN; the report's lines.
std::vector<std::string> classic_run(const RunFolder& dir, const std::string& ref,
                                     const std::string& bro, const std::string& gin) {
  const RunResult r = dir.run({ref, bro, "Y", "Y", gin});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_FALSE(r.console.empty());
  if (!r.console.empty()) {
    EXPECT_EQ(r.console.back(), " GRANUL FINALLY STOPS ");
  }
  EXPECT_GE(find_line(r.console, " RUN COMPLETED"), 0) << joined(r.console);
  return dir.lines(ref + bro + ".GPN");
}

// The "UNF" lines of a report by label: integral breadth and FWHM of the unfolded profile.
std::map<std::string, std::pair<double, double>> unfolded(const std::vector<std::string>& report) {
  std::map<std::string, std::pair<double, double>> out;
  for (const std::string& l : report) {
    if (l.size() < 20 || l.compare(13, 6, "  UNF ") != 0) continue;
    std::istringstream in(l.substr(19));
    double tt = 0, area = 0, breadth = 0, fwhm = 0;
    in >> tt >> area >> breadth >> fwhm;
    out[l.substr(1, 12)] = {breadth, fwhm};
  }
  return out;
}

// The numbers after `mark` on the report lines that hold it, in report order.
std::vector<double> figures(const std::vector<std::string>& report, const std::string& mark) {
  std::vector<double> out;
  for (const std::string& l : report) {
    const std::size_t at = l.find(mark);
    if (at != std::string::npos) out.push_back(std::stod(l.substr(at + mark.size())));
  }
  return out;
}

// The report from the first directory listing on: what follows from the scans themselves.
std::vector<std::string> from_directory(const std::vector<std::string>& report) {
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (report[i].rfind(" REFLECTION  FILE  POINTS", 0) == 0)
      return {report.begin() + i, report.end()};
  }
  ADD_FAILURE() << "no directory in the report";
  return {};
}

TEST(ImportTool, HelpNamesTheToolAndItsOptions) {
  RunFolder dir;
  const RunResult top = run_tool(dir, "--help");
  EXPECT_EQ(top.status, 0);
  EXPECT_NE(joined(top.console).find("import"), std::string::npos);
  const RunResult sub = run_tool(dir, "import --help");
  EXPECT_EQ(sub.status, 0);
  for (const char* option : {"--reference", "--broadened", "--cell", "--hkl", "--peaks", "--window",
                             "--window-fwhm", "--strip-ka2", "--wavelength", "--as", "--force",
                             "--keep-overlaps", "--block", "--space-group"}) {
    EXPECT_NE(joined(sub.console).find(option), std::string::npos) << option;
  }
  EXPECT_EQ(run_tool(dir, "import --reference").status, 2);  // a missing value
}

// The NIST LaB6 scan as reference, the example's broadened specimen as a whole pattern: the
// example's reflections and 210, 211, 310, 311, in windows of 1.1 degrees, which fit inside
// every measured window of the scan (222's starts 0.573 below its line).
TEST(ImportTool, NistScanAgainstTheWholeBroadenedPatternRunsToTheEnd) {
  RunFolder dir;
  const std::string common = "import --reference '" + NIST_CIF + "' --broadened '" +
                             (EXAMPLES / "LAB6NC.xye").string() + "' --cell 4.15678 --wavelength " +
                             LAMBDA +
                             " --as NIST LAB6NC --hkl 100,110,111,200,210,211,220,310,311,222";
  // 1.5 degrees do not fit the 220 window (62.500-64.204, line at 63.220) nor the 222 one
  // (79.300-80.804, line at 79.8726): both are named and skipped.
  const RunResult wide = run_tool(dir, common + " --window 1.5");
  EXPECT_EQ(wide.status, 0) << wide.errors;
  const std::string said = joined(wide.console);
  EXPECT_NE(said.find("220  62.4705 -  63.9705 skipped\n          runs past the measured range "
                      "(62.5 to 64.204 degrees)"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("222  79.1226 -  80.6226 skipped\n          runs past the measured range "
                      "(79.3 to 80.804 degrees)"),
            std::string::npos)
      << said;

  const RunResult r = run_tool(dir, common + " --window 1.1 --force");
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string out = joined(r.console);
  EXPECT_EQ(out.find("skipped"), std::string::npos) << out;
  EXPECT_NE(out.find("wrote ./NIST.IDL, ./LAB6NC.IDL and ./NIST.GIN (10 windows)"),
            std::string::npos)
      << out;
  // One line per window: 111 centred on 37.443, 1.1 degrees at 0.01: 36.90 ... 37.99.
  EXPECT_NE(out.find("      111  36.9000 -  37.9900   110 points, peak counts"), std::string::npos)
      << out;

  // Titles and dates from the files, after the names the reports show (unless the title
  // begins with it already).
  EXPECT_EQ(dir.lines("NIST.IDL").at(0), pad("NIST   SRM 660c LaB6", 53) + "2020-10-28");
  EXPECT_EQ(dir.lines("LAB6NC.IDL").at(0), "LAB6NC synthetic nano-LaB6 D=250 A e=0.0015, Cu Ka");
  const auto report = classic_run(dir, "NIST", "LAB6NC", "NIST");
  const auto imported = unfolded(report);
  EXPECT_EQ(imported.size(), 10u) << joined(report);
  // The bundled example's run of the same specimen on the whole NIST windows.
  RunFolder example;
  for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN"}) example.copy_example(name);
  const auto bundled_report = classic_run(example, "LAB6", "LAB6NC", "LAB6");
  const auto bundled = unfolded(bundled_report);
  ASSERT_EQ(bundled.size(), 6u);
  // The windows of 1.1 degrees cut more of the Lorentzian tails than the example's whole NIST
  // windows (1.5 to 2.3 degrees): the unfolded breadths come out smaller, within a quarter.
  for (const auto& [label, b] : bundled) {
    SCOPED_TRACE(label);
    ASSERT_EQ(imported.count(label), 1u);
    EXPECT_NEAR(imported.at(label).first, b.first, 0.25 * b.first);
    EXPECT_NEAR(imported.at(label).second, b.second, 0.25 * b.second);
  }
  // So the sizes come out larger, never smaller: by up to a quarter for the span/sum and FWHM
  // cases, more for the second moments, which weigh the tails most.
  const auto sizes = figures(report, " PARAMETER <D(A)> =");
  const auto bundled_sizes = figures(bundled_report, " PARAMETER <D(A)> =");
  ASSERT_EQ(sizes.size(), 9u);
  ASSERT_EQ(bundled_sizes.size(), 9u);
  for (std::size_t c = 0; c < 9; ++c) {
    SCOPED_TRACE("case " + std::to_string(c + 1));
    const bool second_moment = c % 3 == 1;  // cases 2, 5, 8
    EXPECT_GE(sizes[c], 0.95 * bundled_sizes[c]);
    EXPECT_LE(sizes[c], (second_moment ? 1.6 : 1.25) * bundled_sizes[c]);
  }
  // Warren-Averbach: the three order pairs and all reflections, as in the example.
  const auto effective = figures(report, "EFFECTIVE CRYSTALLITE SIZE");
  const auto bundled_effective = figures(bundled_report, "EFFECTIVE CRYSTALLITE SIZE");
  const auto strain = figures(report, "STRAIN AT L = 200 ANG");
  const auto bundled_strain = figures(bundled_report, "STRAIN AT L = 200 ANG");
  ASSERT_EQ(effective.size(), 4u);
  ASSERT_EQ(bundled_effective.size(), 4u);
  ASSERT_EQ(strain.size(), 4u);
  for (std::size_t s = 0; s < 4; ++s) {
    SCOPED_TRACE("subset " + std::to_string(s + 1));
    EXPECT_GE(effective[s], 0.95 * bundled_effective[s]);
    EXPECT_LE(effective[s], 1.4 * bundled_effective[s]);
    EXPECT_NEAR(strain[s], bundled_strain[s], 0.35 * bundled_strain[s]);
  }
}

// One block of a pattern file: header fields and counts.
struct Block {
  std::string header;
  std::vector<std::string> data;
  int h = 0, k = 0, l = 0, n = 0;
  double tau = 0, ttbeg = 0, ttend = 0;
};

std::vector<Block> blocks_of(const std::vector<std::string>& lines) {
  std::vector<Block> blocks;
  std::size_t at = 1;
  while (at < lines.size()) {
    if (!blocks.empty()) ++at;  // lead-in line
    if (at >= lines.size()) break;
    Block b;
    b.header = lines[at];
    std::istringstream in(b.header);
    in >> b.h >> b.k >> b.l >> b.n >> b.tau >> b.ttbeg >> b.ttend;
    for (int i = 0; i < b.n && ++at < lines.size(); ++i) b.data.push_back(lines[at]);
    ++at;
    blocks.push_back(b);
  }
  return blocks;
}

// The generator's pattern files made whole again: each block as rates N/tau with sqrt(N)/tau.
void write_xye(const RunFolder& dir, const std::string& name, const std::vector<Block>& blocks) {
  std::vector<std::string> lines = {"# the bundled example's windows"};
  for (const Block& b : blocks) {
    for (int i = 0; i < b.n; ++i) {
      const double count = std::stod(b.data[static_cast<std::size_t>(i)]);
      char line[96];
      std::snprintf(line, sizeof line, "%.4f %.9g %.9g",
                    b.ttbeg + (b.ttend - b.ttbeg) * i / (b.n - 1), count / b.tau,
                    std::sqrt(std::max(count, 1.0)) / b.tau);
      lines.push_back(line);
    }
  }
  dir.write(name, lines);
}

// A block as an XRDML scan: counts with the block's counting time.
void write_xrdml(const RunFolder& dir, const std::string& name, const Block& b) {
  std::string counts;
  for (const std::string& d : b.data) counts += std::to_string(std::lround(std::stod(d))) + " ";
  char positions[200];
  std::snprintf(positions, sizeof positions,
                "<startPosition>%.4f</startPosition><endPosition>%.4f</endPosition>", b.ttbeg,
                b.ttend);
  dir.write(
      name,
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
       "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.6\">",
       "<xrdMeasurement measurementType=\"Scan\"><usedWavelength intended=\"K-Alpha 1\">",
       "<kAlpha1 unit=\"Angstrom\">" + LAMBDA + "</kAlpha1></usedWavelength><scan><dataPoints>",
       "<positions axis=\"2Theta\" unit=\"deg\">" + std::string(positions) + "</positions>",
       "<commonCountingTime unit=\"seconds\">" + std::to_string(b.tau) + "</commonCountingTime>",
       "<counts unit=\"counts\">" + counts + "</counts>",
       "</dataPoints></scan></xrdMeasurement></xrdMeasurements>"});
}

// Windows wider than the measured runs, kept: each clipped to its run, so the import cuts the
// generator's blocks again, point for point.
std::string peaks_of(const std::vector<Block>& blocks) {
  std::string peaks;
  for (const Block& b : blocks) {
    if (!peaks.empty()) peaks += ',';
    peaks += std::to_string(0.5 * (b.ttbeg + b.ttend));
    peaks += ':';
    peaks += std::to_string(b.h) + std::to_string(b.k) + std::to_string(b.l);
  }
  return "--window 3 --keep-overlaps --peaks " + peaks;
}

void expect_same_blocks(const std::vector<Block>& got, const std::vector<Block>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].header, want[i].header);
    EXPECT_EQ(got[i].data, want[i].data) << got[i].header;
  }
}

TEST(ImportTool, RoundTripOfTheGeneratorsPatternsThroughTextColumnsAndXrdml) {
  RunFolder dir;
  const auto ref = blocks_of(read_lines(EXAMPLES / "LAB6.IDL"));
  const auto bro = blocks_of(read_lines(EXAMPLES / "LAB6NC.IDL"));
  ASSERT_EQ(ref.size(), 6u);
  write_xye(dir, "lab6.xye", ref);
  write_xye(dir, "lab6nc.xye", bro);
  const RunResult r =
      run_tool(dir, "import --reference lab6.xye --broadened lab6nc.xye --wavelength " + LAMBDA +
                        " --as LAB6 LAB6NC " + peaks_of(ref));
  ASSERT_EQ(r.status, 0) << r.errors << joined(r.console);
  expect_same_blocks(blocks_of(dir.lines("LAB6.IDL")), ref);
  expect_same_blocks(blocks_of(dir.lines("LAB6NC.IDL")), bro);
  const auto report = from_directory(classic_run(dir, "LAB6", "LAB6NC", "LAB6"));

  // The generator's own files with the same instructions give the same report.
  RunFolder own;
  own.copy_example("LAB6.IDL");
  own.copy_example("LAB6NC.IDL");
  fs::copy_file(dir / "LAB6.GIN", own / "LAB6.GIN");
  EXPECT_EQ(report, from_directory(classic_run(own, "LAB6", "LAB6NC", "LAB6")));

  // XRDML holds one counting time per scan: the 111 window, 3 s in both files.
  RunFolder x;
  write_xrdml(x, "lab6_111.xrdml", ref[2]);
  write_xrdml(x, "lab6nc_111.xrdml", bro[2]);
  const RunResult rx = run_tool(
      x, "import --reference lab6_111.xrdml --broadened lab6nc_111.xrdml --as LAB6 LAB6NC " +
             peaks_of({ref[2]}));
  ASSERT_EQ(rx.status, 0) << rx.errors << joined(rx.console);
  expect_same_blocks(blocks_of(x.lines("LAB6.IDL")), {ref[2]});
  expect_same_blocks(blocks_of(x.lines("LAB6NC.IDL")), {bro[2]});
  const auto report_x = from_directory(classic_run(x, "LAB6", "LAB6NC", "LAB6"));
  RunFolder own_x;
  own_x.copy_example("LAB6.IDL");
  own_x.copy_example("LAB6NC.IDL");
  fs::copy_file(x / "LAB6.GIN", own_x / "LAB6.GIN");  // its R line selects 111
  EXPECT_EQ(report_x, from_directory(classic_run(own_x, "LAB6", "LAB6NC", "LAB6")));
}

// A Gaussian line of FWHM `fwhm` degrees at 30 degrees on 100 counts per 0.01-degree step, 2 s
// per point, as rates with their Poisson errors (or, with `intensities`, the counts alone);
// nothing at 40 degrees.
void write_one_line(const RunFolder& dir, const std::string& name, double fwhm = 0.2,
                    bool intensities = false) {
  std::vector<std::string> lines = {"# one line"};
  const double sigma = fwhm / (2 * std::sqrt(2 * std::log(2.0)));
  for (int i = 0; i <= 2000; ++i) {
    const double tt = 25.0 + 0.01 * i;
    const double counts = 100 + 5000 * std::exp(-0.5 * std::pow((tt - 30.0) / sigma, 2));
    char line[64];
    if (intensities) {
      std::snprintf(line, sizeof line, "%.2f %.6f", tt, counts);
    } else {
      std::snprintf(line, sizeof line, "%.2f %.6f %.6f", tt, counts / 2, std::sqrt(counts) / 2);
    }
    lines.push_back(line);
  }
  dir.write(name, lines);
}

TEST(ImportTool, AWindowWithoutAPeakIsNamedAndWindowsFollowTheFwhm) {
  RunFolder dir;
  write_one_line(dir, "ref.xy");
  write_one_line(dir, "bro.xy");
  const std::string args =
      "import --reference ref.xy --broadened bro.xy --wavelength 1.54 --peaks 30:111,40:200";
  RunResult r = run_tool(dir, args + " --window 2");
  ASSERT_EQ(r.status, 0) << r.errors;
  std::string out = joined(r.console);
  EXPECT_NE(out.find("      200  39.0000 -  41.0000 skipped\n          holds no peak in the "
                     "reference pattern\n"
                     "          holds no peak in the broadened pattern"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("      111  29.0000 -  31.0000   201 points"), std::string::npos) << out;
  EXPECT_EQ(blocks_of(dir.lines("REF.IDL")).size(), 1u);
  // Kept on request, with the warning.
  r = run_tool(dir, args + " --window 2 --keep-overlaps --force");
  out = joined(r.console);
  EXPECT_NE(out.find("          warning: holds no peak in the reference pattern"),
            std::string::npos)
      << out;
  EXPECT_EQ(blocks_of(dir.lines("REF.IDL")).size(), 2u);
  // Ten times the FWHM of 0.2 degrees: 2 degrees, 201 points; no FWHM at 40 degrees.
  r = run_tool(dir, args + " --window-fwhm 10 --force");
  out = joined(r.console);
  EXPECT_NE(out.find("skipped 200: no FWHM measured in the broadened pattern near 40 degrees: "
                     "no line stands out of the background"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("      111  29.0000 -  31.0000   201 points"), std::string::npos) << out;
  // Rates with Poisson errors over 2 s: the counts and the time come back.
  const auto blocks = blocks_of(dir.lines("REF.IDL"));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].tau, 2.0);
  EXPECT_EQ(blocks[0].data.front(), "    100.00");
}

// The reference's line is 0.1 degrees wide, the broadened one 0.3: the windows follow the
// broadened line, and the summary counts its FWHMs in each window.
TEST(ImportTool, WindowsFollowTheBroadenedFwhmAndNarrowOnesAreWarnedOf) {
  RunFolder dir;
  write_one_line(dir, "ref.xy", 0.1);
  write_one_line(dir, "bro.xy", 0.3);
  const std::string args =
      "import --reference ref.xy --broadened bro.xy --wavelength 1.54 --peaks 30:111";
  // 8 x 0.3 = 2.4 degrees: 28.80 to 31.20 on the 0.01 grid, 241 points, to within a step.
  RunResult r = run_tool(dir, args + " --window-fwhm 8");
  ASSERT_EQ(r.status, 0) << r.errors;
  std::string out = joined(r.console);
  const auto blocks = blocks_of(dir.lines("BRO.IDL"));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_NEAR(blocks[0].n, 241, 1);
  EXPECT_NEAR(blocks[0].ttbeg, 28.8, 0.01);
  EXPECT_NEAR(blocks[0].ttend, 31.2, 0.01);
  EXPECT_NE(out.find("          spans 8 broadened FWHMs (FWHM 0.3"), std::string::npos) << out;
  EXPECT_EQ(out.find("warning"), std::string::npos) << out;
  // 1 degree holds 1 / 0.3 = 3.3 FWHMs of the broadened line: warned of, with what it does.
  r = run_tool(dir, args + " --window 1 --force");
  ASSERT_EQ(r.status, 0) << r.errors;
  out = joined(r.console);
  EXPECT_NE(out.find("          warning: spans only 3.3 broadened FWHMs (FWHM 0.3"),
            std::string::npos)
      << out;
  // What that does to the size is said once, after the windows.
  EXPECT_NE(out.find("warning: the window spans fewer than 5 broadened FWHMs"), std::string::npos)
      << out;
  EXPECT_NE(out.find("the breadths come out too small and the sizes too large"), std::string::npos)
      << out;
  // It names the window that keeps the tails: 5 x 0.3 = 1.5 degrees, rounded up to a tenth (1.6
  // when the FWHM measured on the grid comes out a little above 0.3); cut so, it is not warned of.
  const std::string named = "  --window ";
  const std::size_t at = out.find(named);
  ASSERT_NE(at, std::string::npos) << out;
  const double suggested = std::stod(out.substr(at + named.size()));
  EXPECT_NEAR(suggested, 1.55, 0.051) << out;
  r = run_tool(dir, args + " --window " + out.substr(at + named.size(), 3) + " --force");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(joined(r.console).find("warning"), std::string::npos) << joined(r.console);
}

// Names given with their extension name the same files.
TEST(ImportTool, NamesGivenWithTheirExtensionNameTheSameFiles) {
  RunFolder dir;
  write_one_line(dir, "ref.xy", 0.1);
  write_one_line(dir, "bro.xy", 0.3);
  const RunResult r = run_tool(dir,
                               "import --reference ref.xy --broadened bro.xy --wavelength 1.54 "
                               "--peaks 30:111 --as SI.IDL ZNO1.idl");
  ASSERT_EQ(r.status, 0) << r.errors;
  for (const char* name : {"SI.IDL", "ZNO1.IDL", "SI.GIN"}) EXPECT_TRUE(dir.exists(name)) << name;
  EXPECT_FALSE(dir.exists("SI.IDL.IDL"));
}

// Intensities alone in two columns: one line per file says how they are weighted, however
// many windows there are.
TEST(ImportTool, IntensitiesWithoutUncertaintiesAreNotedOncePerFile) {
  RunFolder dir;
  write_one_line(dir, "ref.xy", 0.1, true);
  write_one_line(dir, "bro.xy", 0.3, true);
  const RunResult r = run_tool(dir,
                               "import --reference ref.xy --broadened bro.xy --wavelength 1.54 "
                               "--window 2 --keep-overlaps --peaks 30:111,33:200,36:220");
  ASSERT_EQ(r.status, 0) << r.errors;
  int poisson = 0;
  for (const std::string& l : r.console) poisson += l.find("Poisson") != std::string::npos;
  EXPECT_EQ(poisson, 2) << joined(r.console);
  EXPECT_EQ(blocks_of(dir.lines("REF.IDL")).size(), 3u);
}

// Counts over 0.5 s per point: written as counted, with 1 s as their time, and said so once
// under each file.
TEST(ImportTool, ATimeBelowOneSecondKeepsTheCountsAndSaysSo) {
  RunFolder dir;
  Block b = blocks_of(read_lines(EXAMPLES / "LAB6.IDL")).at(2);
  b.tau = 0.5;
  write_xrdml(dir, "ref.xrdml", b);
  write_xrdml(dir, "bro.xrdml", b);
  const RunResult r = run_tool(
      dir, "import --reference ref.xrdml --broadened bro.xrdml " + peaks_of({b}) + " --as REF BRO");
  ASSERT_EQ(r.status, 0) << r.errors << joined(r.console);
  const std::string said =
      "          counted 0.5 s per point, less than the 1 s the analysis takes: "
      "the counts are written as counted, with 1 s as their time";
  ASSERT_GE(r.console.size(), 4u);
  EXPECT_EQ(r.console[1], said) << joined(r.console);
  EXPECT_EQ(r.console[3], said) << joined(r.console);
  EXPECT_EQ(joined(r.console).find("reference: counted"), std::string::npos) << joined(r.console);
  const auto written = blocks_of(dir.lines("REF.IDL"));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].tau, 1.0);
  EXPECT_EQ(written[0].data, b.data);
}

TEST(ImportTool, RefusalsLeaveNothingBehind) {
  RunFolder dir;
  const std::string nist = dir.write_nist_without_radiation("nist.cif");
  const std::string inputs = "import --reference '" + nist + "' --broadened '" +
                             (EXAMPLES / "LAB6NC.xye").string() +
                             "' --cell 4.15678 --hkl 111 --window 1";
  const std::string args = inputs + " --as NIST LAB6NC";
  // No wavelength in either file and none given.
  RunResult r = run_tool(dir, args);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("give --wavelength"), std::string::npos) << r.errors;
  // Stripping needs K-alpha2.
  r = run_tool(dir, args + " --wavelength " + LAMBDA + " --strip-ka2");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("--strip-ka2 needs a Ka2 wavelength"), std::string::npos) << r.errors;
  EXPECT_FALSE(dir.exists("NIST.IDL"));
  // A file that is no pattern: status 2, named with its line.
  dir.write("notes.txt", {"Notes", "a line of words"});
  r = run_tool(dir,
               "import --reference notes.txt --broadened notes.txt --peaks 37:111 --as A B "
               "--wavelength 1.54");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.errors.find("notes.txt, line 2: not a diffraction pattern of a known format"),
            std::string::npos)
      << r.errors;
  // Existing files are kept unless --force.
  dir.write("NIST.GIN", {"E"});
  r = run_tool(dir, args + " --wavelength " + LAMBDA);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("NIST.GIN exists: give --force"), std::string::npos) << r.errors;
  EXPECT_EQ(dir.lines("NIST.GIN"), std::vector<std::string>{"E"});
  EXPECT_FALSE(dir.exists("NIST.IDL"));
  // Names that could leave the folder are refused.
  r = run_tool(dir, inputs + " --wavelength " + LAMBDA + " --force --as ../X Y");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("may hold only letters, digits"), std::string::npos) << r.errors;
}

TEST(ImportTool, WavelengthOptionWinsOverTheFilesAndSaysSo) {
  RunFolder dir;
  const auto ref = blocks_of(read_lines(EXAMPLES / "LAB6.IDL"));
  const auto bro = blocks_of(read_lines(EXAMPLES / "LAB6NC.IDL"));
  write_xrdml(dir, "ref.xrdml", ref[2]);  // both give Ka1 1.5405929 alone
  write_xrdml(dir, "bro.xrdml", bro[2]);
  const RunResult r = run_tool(dir,
                               "import --reference ref.xrdml --broadened bro.xrdml --as R B "
                               "--wavelength 1.5406 " +
                                   peaks_of({ref[2]}));
  ASSERT_EQ(r.status, 0) << r.errors << joined(r.console);
  for (const char* file : {"ref.xrdml", "bro.xrdml"}) {
    EXPECT_GE(find_line(r.console, std::string("--wavelength 1.5406 used instead of Ka1 1.54059 "
                                               "(no Ka2) of ") +
                                       file),
              0)
        << joined(r.console);
  }
  // The pattern files carry the wavelength given ("F10.7" in columns 57-66 of the header).
  EXPECT_EQ(dir.lines("R.IDL").at(1).substr(56), " 1.5406000");
  EXPECT_EQ(dir.lines("B.IDL").at(1).substr(56), " 1.5406000");
}

TEST(ImportTool, RatioZeroMeansNoKa2LineToStrip) {
  RunFolder dir;
  write_one_line(dir, "ref.xy");
  write_one_line(dir, "bro.xy");
  const RunResult r = run_tool(dir,
                               "import --reference ref.xy --broadened bro.xy --wavelength 1.54 "
                               "--peaks 30:111 --strip-ka2 --ka2-ratio 0");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_GE(find_line(r.console,
                      "--strip-ka2: --ka2-ratio 0 says there is no K-alpha2 line, so "
                      "nothing is stripped"),
            0)
      << joined(r.console);
  const std::string gin = joined(dir.lines("REF.GIN"));
  EXPECT_EQ(gin.find("stripped"), std::string::npos) << gin;
  // Counts as they were: 100 + 5000 at the top, over 2 s written as counts.
  EXPECT_EQ(blocks_of(dir.lines("REF.IDL")).at(0).data.at(100), "   5100.00");
}

TEST(ImportTool, StrippingIsStatedInTheOutputAndTheInstructionFile) {
  RunFolder dir;
  // The scan without the radiation line: only --wavelength gives the lines.
  const std::string nist = dir.write_nist_without_radiation("nist.cif");
  const RunResult r = run_tool(
      dir, "import --reference '" + nist + "' --broadened '" + (EXAMPLES / "LAB6NC.xye").string() +
               "' --cell 4.15678 --hkl 111,222 --window 1.1 --as NIST LAB6NC"
               " --wavelength 1.5405929 1.5444274 --strip-ka2");
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string stated =
      "Ka2 stripped from both patterns by the Rachinger method: Ka1 1.54059, Ka2 1.54443 angstrom, "
      "ratio 0.5";
  EXPECT_NE(joined(r.console).find(stated), std::string::npos) << joined(r.console);
  EXPECT_GE(find_line(dir.lines("NIST.GIN"), "* " + stated), 0);
  classic_run(dir, "NIST", "LAB6NC", "NIST");
}

// A face-centred cubic specimen measured with Cu K-alpha1 alone from 20 to 150 degrees in
// 0.01-degree steps: Gaussian lines of 5000 counts at every allowed reflection (h, k, l all odd
// or all even) on 100 counts, FWHM `fwhm`.
void write_fcc(const RunFolder& dir, const std::string& name, double a, double fwhm) {
  std::vector<double> lines;
  for (int n = 1; n < 40; ++n) {
    const double s = 1.5405929 * std::sqrt(double(n)) / (2 * a);
    bool allowed = false;  // n = h^2 + k^2 + l^2 of an allowed h >= k >= l >= 0
    for (int h = 0; h * h <= n; ++h)
      for (int k = 0; k <= h; ++k)
        for (int l = 0; l <= k; ++l)
          allowed |= h * h + k * k + l * l == n && h % 2 == k % 2 && k % 2 == l % 2;
    if (allowed && s < 1) lines.push_back(2 * std::asin(s) * 180 / 3.14159265358979323846);
  }
  std::vector<std::string> out = {"# face-centred cubic, a " + std::to_string(a)};
  for (int i = 0; i <= 13000; ++i) {
    const double tt = 20 + 0.01 * i;
    double y = 100;
    for (double c : lines) y += 5000 * std::exp(-4 * std::log(2.0) * std::pow((tt - c) / fwhm, 2));
    char line[64];
    std::snprintf(line, sizeof line, "%.2f %.3f", tt, y);
    out.push_back(line);
  }
  dir.write(name, out);
}

std::vector<std::string> labels_of(const std::vector<Block>& blocks) {
  std::vector<std::string> out;
  for (const Block& b : blocks) out.push_back(hkl_text({b.h, b.k, b.l}));
  return out;
}

// The summary's lines for one window: its own and the indented ones below it.
std::string window_lines(const std::vector<std::string>& console, const std::string& label) {
  std::string out;
  bool inside = false;
  for (const std::string& l : console) {
    if (l.rfind("          ", 0) != 0) inside = l.rfind("      " + label + " ", 0) == 0;
    if (inside) out += l + "\n";
  }
  return out;
}

TEST(ImportTool, AFaceCentredCellWithItsSpaceGroupListsOnlyReflectionsThatExist) {
  RunFolder dir;
  const std::string fcc =
      "import --reference ref.xy --broadened bro.xy --wavelength " + LAMBDA + " --window 3 --cell ";
  // a = 3.61: with N = h^2 + k^2 + l^2, 2-theta = 2 asin(0.21338 sqrt(N)): 400 at 117.19, 331
  // at 136.90 and 420 at 145.21, all eight allowed lines 111 ... 420 at least 5 degrees apart.
  write_fcc(dir, "ref.xy", 3.61, 0.15);
  write_fcc(dir, "bro.xy", 3.61, 0.4);
  RunResult r = run_tool(dir, fcc + "3.61 --hkl all:150 --space-group F m -3 m");  // as words
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::vector<std::string> allowed = {"111", "200", "220", "311", "222", "400", "331", "420"};
  EXPECT_EQ(labels_of(blocks_of(dir.lines("REF.IDL"))), allowed);
  std::string out = joined(r.console);
  EXPECT_NE(out.find("space group F m -3 m (No. 225): its systematically absent reflections are "
                     "left out\n"),
            std::string::npos)
      << out;
  for (const char* absent : {"100", "110", "210", "300", "410", "411", "421"})
    EXPECT_EQ(window_lines(r.console, absent), "") << absent;
  // Without the group the absent ones are tried, found empty and named as such.
  r = run_tool(dir, fcc + "3.61 --hkl all:150 --force");
  ASSERT_EQ(r.status, 0) << r.errors;
  out = joined(r.console);
  EXPECT_NE(out.find("systematic absences are not known: every reflection of the cell is taken "
                     "(--space-group SYMBOL leaves out the absent ones)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(window_lines(r.console, "410").find("skipped\n          holds no peak"),
            std::string::npos)
      << out;
  EXPECT_EQ(labels_of(blocks_of(dir.lines("REF.IDL"))), allowed);

  // A larger cell, a = 5.411 (as CeO2), 2-theta = 2 asin(0.14236 sqrt(N)): 400 at 69.42 has the
  // absent 410 at 71.88 within 3 degrees, so without the group its window is lost; 311 and 222
  // (56.35 and 59.09) overlap each other with the group too.
  write_fcc(dir, "ref.xy", 5.411, 0.15);
  write_fcc(dir, "bro.xy", 5.411, 0.4);
  r = run_tool(dir, fcc + "5.411 --hkl all:75 --force");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(window_lines(r.console, "400").find("overlaps the window of 410"), std::string::npos)
      << joined(r.console);
  EXPECT_EQ(labels_of(blocks_of(dir.lines("REF.IDL"))),
            (std::vector<std::string>{"111", "200", "220"}));
  r = run_tool(dir, fcc + "5.411 --hkl all:75 --force --space-group 225");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(labels_of(blocks_of(dir.lines("REF.IDL"))),
            (std::vector<std::string>{"111", "200", "220", "400"}));
}

TEST(ImportTool, AbsentReflectionsOfAListAndBadSpaceGroupsAreNamed) {
  RunFolder dir;
  write_fcc(dir, "ref.xy", 3.61, 0.15);
  write_fcc(dir, "bro.xy", 3.61, 0.4);
  const std::string args =
      "import --reference ref.xy --broadened bro.xy --wavelength " + LAMBDA + " --window 3";
  // A listed absent reflection is left out with its reason; the rest are written.
  RunResult r = run_tool(dir, args + " --cell 3.61 --hkl 111,100,200 --space-group Fm3m");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(joined(r.console).find("skipped 100: systematically absent in F m -3 m (No. 225)\n"),
            std::string::npos)
      << joined(r.console);
  EXPECT_EQ(labels_of(blocks_of(dir.lines("REF.IDL"))), (std::vector<std::string>{"111", "200"}));
  // An unknown symbol and a cell of another crystal system: refused, nothing written.
  struct Case {
    const char* options;
    const char* error;
  };
  for (const Case& c : {Case{"--cell 3.61 --hkl all:150 --space-group Q9",
                             "granul import: unknown space group 'Q9'"},
                        Case{"--cell 3.61 3.61 3.7 90 90 90 --hkl all:150 --space-group Fm-3m",
                             "a cubic cell needs a = b = c"}}) {
    SCOPED_TRACE(c.options);
    RunFolder empty;
    empty.write("ref.xy", dir.lines("ref.xy"));
    empty.write("bro.xy", dir.lines("bro.xy"));
    r = run_tool(empty, args + " " + c.options);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find(c.error), std::string::npos) << r.errors;
    EXPECT_FALSE(empty.exists("REF.IDL"));
  }
}

}  // namespace
}  // namespace granul::test

namespace granul::test {
namespace {

// Without --wavelength: the NIST scan names 'Cu K\a' (the standard Cu lines of Hoelzer et al.),
// FAP.XRA takes INST_XRY.PRM named by --instrument-file (ICONS 1.5405 1.5443, ratio 0.5), and
// the 11-BM scan the .prm of its own name beside it (ICONS 0.4139090, lambda2 0). The K-alpha1
// of each heads the pattern files' blocks.
TEST(ImportTool, WavelengthsComeFromTheFilesWithoutTheOption) {
  RunFolder dir;
  const fs::path formats = fs::path(GRANUL_SOURCE_DIR) / "tests" / "data" / "formats";
  fs::copy_file(formats / "11BM_NAC.fxye", dir / "nac.fxye");
  fs::copy_file(formats / "11bm_gsas.prm", dir / "nac.PRM");
  const std::string fap = (formats / "FAP.XRA").string();
  struct Case {
    std::string inputs, note, written;
  };
  const std::vector<Case> cases = {
      {"--reference '" + NIST_CIF + "' --broadened '" + (EXAMPLES / "LAB6NC.xye").string() +
           "' --cell 4.15678 --hkl 111 --window 1.1",
       "standard Cu K-alpha wavelengths taken, as _diffrn_radiation_type 'Cu K\\a' names no "
       "numbers: Ka1 1.5405929, Ka2 1.544414 angstrom, ratio 0.5",
       " 1.5405929"},
      {"--reference '" + fap + "' --broadened '" + fap + "' --peaks 31.86:211 --window 1.5" +
           " --instrument-file '" + (formats / "INST_XRY.PRM").string() + "'",
       "wavelengths from the instrument parameter file INST_XRY.PRM: Ka1 1.5405, Ka2 1.5443 "
       "angstrom, ratio 0.5",
       " 1.5405000"},
      {"--reference nac.fxye --broadened nac.fxye --peaks 11.8165:100 --window 0.3",
       "wavelengths from the instrument parameter file nac.PRM: Ka1 0.413909 angstrom, one "
       "wavelength",
       " 0.4139090"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inputs);
    const RunResult r = run_tool(dir, "import " + c.inputs + " --as REF BRO --force");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(joined(r.console).find(c.note), std::string::npos) << joined(r.console);
    EXPECT_NE(dir.lines("REF.IDL").at(1).find(c.written), std::string::npos)
        << dir.lines("REF.IDL").at(1);
  }
}

}  // namespace
}  // namespace granul::test
