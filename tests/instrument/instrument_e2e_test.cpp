// granul instrument on the NIST SRM 660c LaB6 scan: leave-one-out against the measured windows,
// the model file against the committed schema and the same bytes on every run; the bundled
// example with a reference made from the model against the example with its measured one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "formats/readers.h"
#include "instrument/instrument_run.h"
#include "instrument/json_schema.h"
#include "instrument/pattern_blocks.h"
#include "instrument/profile_shape.h"
#include "support/e2e.h"
#include "support/synthetic_standard.h"

namespace granul::test {
namespace {

const fs::path SOURCE(GRANUL_SOURCE_DIR);
const fs::path NIST = SOURCE / "examples" / "data" / "nist_srm660c_lab6_cuka.cif";
// The leading space lets this be appended straight after a path. The leave-one-out test sets the
// same cell and wavelengths as numbers, because it calls the fit directly and not the program.
const std::string CU = " --cell 4.15678 --wavelength 1.5405929 1.5444274";

// Reads in binary so that two outputs are compared byte for byte. A file that cannot be opened
// gives an empty text, so the callers look at the exit status as well.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs `granul ARGS` in the folder; the status, with standard output and error in out/err.
int granul(const RunFolder& dir, const std::string& args) {
  // The shell splits args, so a path inside them has to bring its own quotes, as instrument_args
  // does. Each run overwrites out.txt and err.txt, which therefore tell of the last run only.
  const std::string command =
      "cd '" + dir.path().string() + "' && '" + GRANUL_EXE + "' " + args + " > out.txt 2> err.txt";
  // -1 stands for a shell that did not exit normally; it can pass neither for success nor for the
  // refusal status 1.
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The output name is relative to the run folder, since granul() changes to it first. Further
// options can be added after the returned text.
std::string instrument_args(const std::string& output) {
  return "instrument --standard '" + NIST.string() + "'" + CU + " -o " + output;
}

TEST(InstrumentNist, LeftOutReflectionsAreMadeWithinThreePercent) {
  InstrumentOptions o;
  o.cell = {4.15678};
  o.wavelength = {1.5405929, 1.5444274};
  MeasuredPattern p = read_measured_file(NIST.string());
  // The fit and the leave-one-out share this setup's radiation; fit_standard hands over its
  // windows through the third argument, and leave_one_out works from those.
  const StandardSetup setup = set_up_standard(p, o);
  UsedWindows used;
  const InstrumentModel m = fit_standard(p, setup, &used);
  EXPECT_EQ(used.windows.size(), 24u);  // every LaB6 window of the scan
  // Ten reflections inside the standard's range, away from the two ends where leaving one out
  // means extrapolating.
  const std::vector<Hkl> inner = {{1, 1, 1}, {2, 1, 0}, {2, 1, 1}, {2, 2, 0}, {3, 0, 0},
                                  {3, 1, 0}, {2, 2, 2}, {3, 3, 1}, {4, 2, 0}, {4, 2, 1}};
  const auto rows = leave_one_out(used, setup.radiation, inner);
  ASSERT_EQ(rows.size(), inner.size());
  for (const LeaveOneOut& r : rows) {
    SCOPED_TRACE(hkl_text(r.hkl));
    // A row that could not be made carries its reason here, and the test ends before its widths
    // are divided.
    ASSERT_EQ(r.failed, "");
    EXPECT_NEAR(r.model_fwhm / r.measured_fwhm, 1.0, 0.03);
    EXPECT_NEAR(r.model_ib / r.measured_ib, 1.0, 0.03);
  }
}

TEST(InstrumentNist, ModelFollowsTheSchemaAndIsTheSameOnEveryRun) {
  RunFolder dir;
  ASSERT_EQ(granul(dir, instrument_args("a.json")), 0) << file_text(dir / "err.txt");
  ASSERT_EQ(granul(dir, instrument_args("b.json")), 0);
  const std::string a = file_text(dir / "a.json");
  // Compared as a bool, so a difference does not print both whole files.
  EXPECT_TRUE(a == file_text(dir / "b.json"));
  const auto schema = nlohmann::json::parse(
      file_text(SOURCE / "src" / "instrument" / "instrument_model.schema.json"));
  const auto errors = validate_json(schema, nlohmann::json::parse(a));
  for (const std::string& e : errors) ADD_FAILURE() << e;
  EXPECT_GE(find_line(dir.lines("out.txt"), "wrote b.json"), 0);
  // A second run onto an existing file is refused without --force.
  EXPECT_EQ(granul(dir, instrument_args("a.json")), 1);
  EXPECT_NE(file_text(dir / "err.txt").find("a.json exists"), std::string::npos);
}

// Finds the first line that starts with the case 1 heading and reads the number behind the
// parameter name on the line after it.
double case1_size(const std::vector<std::string>& report) {
  const int at = [&] {
    for (std::size_t i = 0; i < report.size(); ++i)
      if (report[i].rfind(" CASE  1 ", 0) == 0) return static_cast<int>(i);
    return -1;
  }();
  EXPECT_GE(at, 0);
  // EXPECT_GE does not leave the function; without this return, -1 + 1 would make the first line
  // of the report pass for the parameter line.
  if (at < 0) return 0;
  const std::string head = " PARAMETER <D(A)> =";
  const std::string& l = report.at(static_cast<std::size_t>(at) + 1);
  EXPECT_EQ(l.rfind(head, 0), 0u) << l;
  return std::stod(l.substr(head.size()));
}

TEST(InstrumentNist, ExampleWithAModelledReferenceGivesTheMeasuredSize) {
  RunFolder dir;
  for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN"}) dir.copy_example(name);
  ASSERT_EQ(granul(dir, instrument_args("lab6.json")), 0) << file_text(dir / "err.txt");
  ASSERT_EQ(granul(dir, "import --instrument lab6.json --broadened LAB6NC.IDL --as LAB6M LAB6NC"),
            0)
      << file_text(dir / "err.txt");
  // Every file written is named, each block with the FWHMs of its line that it spans, and the
  // command that runs the pair.
  const auto said = dir.lines("out.txt");
  EXPECT_GE(
      find_line(said, "wrote ./LAB6M.IDL (6 modelled blocks, 100 s per point) and ./LAB6M.GIN"), 0);
  EXPECT_GE(
      find_line(said,
                "run it: granul run --reference LAB6M --broadened LAB6NC --instructions LAB6M"),
      0);
  int spans = 0;
  for (const std::string& l : said) spans += l.find(" broadened FWHMs (FWHM ") != std::string::npos;
  EXPECT_EQ(spans, 6);
  // The modelled reference has the broadened blocks' windows, steps and labels.
  const auto made = dir.lines("LAB6M.IDL"), bro = dir.lines("LAB6NC.IDL");
  ASSERT_EQ(made.size(), bro.size());
  EXPECT_EQ(made[0].rfind("LAB6M  modelled from nist_srm660c_lab6_cuka.cif", 0), 0u) << made[0];
  EXPECT_EQ(made[1], "   1   0   0 191    100.00   20.3000   22.2000    0.0100 1.5405929");
  EXPECT_EQ(made[1].substr(0, 16), bro[1].substr(0, 16));
  EXPECT_EQ(made[1].substr(26), bro[1].substr(26));

  const RunResult modelled = dir.run({"LAB6M", "LAB6NC", "Y", "Y", "LAB6"});
  ASSERT_EQ(modelled.status, 0) << modelled.errors;
  const RunResult measured = dir.run({"LAB6", "LAB6NC", "Y", "Y", "LAB6"});
  ASSERT_EQ(measured.status, 0) << measured.errors;
  const double with_model = case1_size(dir.lines("LAB6MLAB6NC.GPN"));
  const double with_measured = case1_size(dir.lines("LAB6LAB6NC.GPN"));
  EXPECT_NEAR(with_model / with_measured, 1.0, 0.05) << with_model << " against " << with_measured;
}

// A measured broadened pattern: its pattern file is written too and named, and the suggested
// command runs.
TEST(InstrumentNist, AModelledImportOfAMeasuredPatternNamesAllItsFilesAndTheRun) {
  RunFolder dir;
  ASSERT_EQ(granul(dir, instrument_args("lab6.json")), 0) << file_text(dir / "err.txt");
  const std::string xye = (SOURCE / "examples" / "LAB6NC.xye").string();
  ASSERT_EQ(granul(dir, "import --instrument lab6.json --broadened '" + xye +
                            "' --as LAB6M LAB6NC --cell 4.15678 --hkl 110 --window-fwhm 6"),
            0)
      << file_text(dir / "err.txt");
  const auto said = dir.lines("out.txt");
  EXPECT_GE(find_line(said,
                      "wrote ./LAB6M.IDL (1 modelled blocks, 100 s per point), ./LAB6NC.IDL "
                      "and ./LAB6M.GIN"),
            0)
      << file_text(dir / "out.txt");
  // Six FWHMs to within a grid step of 0.01 / 0.3 FWHM: 6.0 when rounded.
  EXPECT_NE(file_text(dir / "out.txt").find("          spans 6 broadened FWHMs (FWHM "),
            std::string::npos);
  EXPECT_EQ(granul(dir, "run --reference LAB6M --broadened LAB6NC --instructions LAB6M"), 0)
      << file_text(dir / "err.txt");
  EXPECT_TRUE(dir.exists("LAB6MLAB6NC.GPN"));
}

// Windows kept by --keep-overlaps are written with their problems as warnings, never called
// skipped: 8-degree windows around 110 (30.4) and 111 (37.5) overlap.
TEST(InstrumentNist, KeptWindowsOfAModelledImportAreWarnedOfNotSkipped) {
  RunFolder dir;
  ASSERT_EQ(granul(dir, instrument_args("lab6.json")), 0) << file_text(dir / "err.txt");
  const std::string xye = (SOURCE / "examples" / "LAB6NC.xye").string();
  ASSERT_EQ(granul(dir, "import --instrument lab6.json --broadened '" + xye +
                            "' --as LAB6M LAB6NC --cell 4.15678 --hkl 110,111 --window 8 "
                            "--keep-overlaps"),
            0)
      << file_text(dir / "err.txt");
  const std::string out = file_text(dir / "out.txt");
  EXPECT_NE(out.find("warning: kept 110: overlaps the window of 111"), std::string::npos) << out;
  EXPECT_EQ(out.find("skipped"), std::string::npos) << out;
  EXPECT_EQ(read_pattern_blocks((dir / "LAB6NC.IDL").string()).blocks.size(), 2u);
}

TEST(InstrumentNist, ReflectionsFarOutsideTheStandardAreRefusedUnlessAllowed) {
  RunFolder dir;
  dir.copy_example("LAB6NC.IDL");
  // A model from 111 to 222 only: the example's 100 (21.4 degrees) lies 16 degrees below it.
  ASSERT_EQ(granul(dir, instrument_args("mid.json") + " --hkl 111,200,210,211,220,222"), 0)
      << file_text(dir / "err.txt");
  EXPECT_EQ(granul(dir, "import --instrument mid.json --broadened LAB6NC.IDL --as MID LAB6NC"), 1);
  const std::string err = file_text(dir / "err.txt");
  // 2 asin(1.5405929 / (2 x 4.15678)) is 21.358 degrees; the search stops after the first decimal,
  // so the message may carry more.
  EXPECT_NE(err.find("100 at 21.3"), std::string::npos) << err;
  EXPECT_NE(err.find("--allow-extrapolation"), std::string::npos) << err;
  EXPECT_FALSE(dir.exists("MID.IDL"));
  ASSERT_EQ(granul(dir,
                   "import --instrument mid.json --broadened LAB6NC.IDL --as MID LAB6NC "
                   "--allow-extrapolation"),
            0);
  // The allowed run still marks the title line, so the file itself tells that its model was
  // extrapolated.
  EXPECT_EQ(dir.lines("MID.IDL")[0].rfind("MID    EXTRAPOLATED model of", 0), 0u);
}

TEST(InstrumentNist, RefusalsNameTheirReason) {
  RunFolder dir;
  struct Case {
    std::string args, message;
  };
  const std::vector<Case> cases = {
      {"instrument --standard '" + dir.write_nist_without_radiation("nist.cif") +
           "' --cell 4.15678 -o x.json",
       "give --wavelength KA1 KA2"},
      {instrument_args("x.json") + " --hkl 100,110", "only 2 reflections"},
      {"import --instrument missing.json --broadened LAB6NC.IDL", "missing.json: cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_NE(granul(dir, c.args), 0);
    EXPECT_NE(file_text(dir / "err.txt").find(c.message), std::string::npos)
        << file_text(dir / "err.txt");
  }
  EXPECT_FALSE(dir.exists("x.json"));
}

// The fit table's rows of one reflection: lines that start with its label.
std::vector<std::string> rows_of(const std::vector<std::string>& out, const std::string& hkl) {
  std::vector<std::string> rows;
  for (const std::string& l : out) {
    if (l.rfind(" " + hkl + " ", 0) == 0) rows.push_back(l);
  }
  return rows;
}

// A face-centred standard (a 5.411, as CeO2) made in the test with Cu K-alpha1 and K-alpha2
// from 25 to 90 degrees: lines at its nine allowed reflections 111 ... 422 and nowhere else.
TEST(InstrumentMade, WithItsSpaceGroupNoAbsentReflectionIsTriedOrCalledTooWeak) {
  RunFolder dir;
  const Cell ceria = make_cell({5.411});
  const std::vector<std::string> allowed = {"111", "200", "220", "311", "222",
                                            "400", "331", "420", "422"};
  std::vector<StandardLine> lines;
  for (const std::string& hkl : allowed) lines.push_back({parse_hkl(hkl), 80});
  const WidthLaw law{0.004, -0.003, 0.0030, 0.045, 0.005, {0.02, 0.25, -0.2}};
  write_two_columns(dir / "std.xy",
                    synthetic_standard(ceria, lines, 25, 90, law, {1.5405929, 1.5444274, 0.5}));
  const std::string args = "instrument --standard std.xy" + CU.substr(CU.find(" --wavelength")) +
                           " --cell 5.411 --force -o m.json";

  ASSERT_EQ(granul(dir, args + " --space-group Fm-3m"), 0) << file_text(dir / "err.txt");
  std::vector<std::string> out = dir.lines("out.txt");
  EXPECT_GE(find_line(out,
                      "space group F m -3 m (No. 225): its systematically absent "
                      "reflections are left out"),
            0);
  EXPECT_EQ(file_text(dir / "out.txt").find("too weak"), std::string::npos)
      << file_text(dir / "out.txt");
  for (const std::string& hkl : allowed) {
    SCOPED_TRACE(hkl);
    ASSERT_EQ(rows_of(out, hkl).size(), 1u);
    EXPECT_EQ(rows_of(out, hkl)[0].find("left out"), std::string::npos);
  }
  // Without the group every absent reflection in the scan is tried: 210 at 37.12 among them.
  ASSERT_EQ(granul(dir, args), 0) << file_text(dir / "err.txt");
  out = dir.lines("out.txt");
  EXPECT_GE(find_line(out,
                      "systematic absences are not known: every reflection of the cell is "
                      "taken (--space-group SYMBOL leaves out the absent ones)"),
            0);
  ASSERT_EQ(rows_of(out, "210").size(), 1u);
  EXPECT_NE(rows_of(out, "210")[0].find("left out: too weak"), std::string::npos);
  // An absent reflection of a list is left out with its reason.
  ASSERT_EQ(granul(dir, args + " --hkl 111,210,200,220,311 --space-group 225"), 0)
      << file_text(dir / "err.txt");
  out = dir.lines("out.txt");
  ASSERT_EQ(rows_of(out, "210").size(), 1u);
  EXPECT_NE(rows_of(out, "210")[0].find("left out: systematically absent in F m -3 m (No. 225)"),
            std::string::npos)
      << rows_of(out, "210")[0];
}

// A standard of a = 4 angstrom measured with K-alpha1 alone (a monochromated beam), 20 to 90
// degrees: single lines of a known law on 100 counts, 1 s per point, noise-free; as XRDML that
// gives K-alpha1 alone, or as two columns that give no wavelength.
std::vector<double> ka1_counts() {
  const Cell cubic = make_cell({4.0});
  const WidthLaw law{0.004, -0.003, 0.0030, 0.045, 0.005, {0.02, 0.25, -0.2}};
  std::vector<double> y;
  for (int i = 0; i <= 7000; ++i) {
    const double tt = 20 + 0.01 * i;
    double v = 100;
    for (const Hkl& hkl : std::vector<Hkl>{{1, 0, 0},
                                           {1, 1, 0},
                                           {1, 1, 1},
                                           {2, 0, 0},
                                           {2, 1, 0},
                                           {2, 1, 1},
                                           {2, 2, 0},
                                           {3, 1, 0}}) {
      const double t1 = bragg_two_theta(cubic, hkl, 1.5405929);
      v += 300 * SplitPseudoVoigt(widths_at(law, t1))(tt - t1);
    }
    y.push_back(std::round(v));
  }
  return y;
}

void write_ka1_standard(const RunFolder& dir) {
  const std::vector<double> y = ka1_counts();
  std::string counts;
  for (double v : y) counts += std::to_string(std::lround(v)) + " ";
  dir.write("ka1.xrdml",
            {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
             "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.6\">",
             "<xrdMeasurement measurementType=\"Scan\"><usedWavelength intended=\"K-Alpha 1\">",
             "<kAlpha1 unit=\"Angstrom\">1.5405929</kAlpha1></usedWavelength><scan><dataPoints>",
             "<positions axis=\"2Theta\" unit=\"deg\"><startPosition>20.0000</startPosition>"
             "<endPosition>90.0000</endPosition></positions>",
             "<commonCountingTime unit=\"seconds\">1</commonCountingTime>",
             "<counts unit=\"counts\">" + counts + "</counts>",
             "</dataPoints></scan></xrdMeasurement></xrdMeasurements>"});
  std::vector<std::string> columns;
  for (std::size_t i = 0; i < y.size(); ++i)
    columns.push_back(std::to_string(20 + 0.01 * double(i)) + " " + std::to_string(y[i]));
  dir.write("ka1.xy", columns);
}

nlohmann::json json_of(const RunFolder& dir, const std::string& name) {
  return nlohmann::json::parse(file_text(dir / name));
}

TEST(InstrumentKa1, StandardWithoutKa2IsModelledFromTheFileOrTheOptions) {
  RunFolder dir;
  write_ka1_standard(dir);
  // The file gives K-alpha1 alone.
  ASSERT_EQ(granul(dir, "instrument --standard ka1.xrdml --cell 4 -o file.json"), 0)
      << file_text(dir / "err.txt");
  EXPECT_GE(find_line(dir.lines("out.txt"),
                      "radiation: Ka1 1.54059 angstrom, no K-alpha2 line: Ka1 alone is fitted; "
                      "wavelength from the file, K-alpha1 alone"),
            0)
      << file_text(dir / "out.txt");
  const auto file = json_of(dir, "file.json");
  EXPECT_FALSE(file["radiation"].contains("ka2"));
  EXPECT_EQ(file["radiation"]["ratio"], 0);
  const auto schema = nlohmann::json::parse(model_schema_text());
  for (const std::string& e : validate_json(schema, file)) ADD_FAILURE() << e;

  // Two columns give no wavelength: one given, or two with a ratio of 0, mean the same.
  ASSERT_EQ(granul(dir, "instrument --standard ka1.xy --cell 4 --wavelength 1.5405929 -o one.json"),
            0)
      << file_text(dir / "err.txt");
  ASSERT_EQ(granul(dir,
                   "instrument --standard ka1.xy --cell 4 --wavelength 1.5405929 1.5444274 "
                   "--ka2-ratio 0 -o zero.json"),
            0)
      << file_text(dir / "err.txt");
  const auto one = json_of(dir, "one.json"), zero = json_of(dir, "zero.json");
  EXPECT_EQ(one["profile"], zero["profile"]);
  EXPECT_FALSE(zero["radiation"].contains("ka2"));
  // The columns hold 2-theta to six decimals, the XRDML file the exact steps: the same law.
  for (const char* p : {"U", "V", "W"})
    EXPECT_NEAR(one["profile"]["gauss_fwhm2"][p], file["profile"]["gauss_fwhm2"][p], 1e-9) << p;

  // --wavelength wins over the file's, and says so.
  ASSERT_EQ(granul(dir, "instrument --standard ka1.xrdml --cell 4 --wavelength 1.5406 -o w.json"),
            0)
      << file_text(dir / "err.txt");
  EXPECT_GE(find_line(dir.lines("out.txt"),
                      "--wavelength 1.5406 used instead of Ka1 1.54059 (no Ka2) of ka1.xrdml"),
            0)
      << file_text(dir / "out.txt");
  EXPECT_EQ(json_of(dir, "w.json")["radiation"]["ka1"], 1.5406);

  // The reference modelled from it: K-alpha1 alone, and nothing for --strip-ka2 to strip.
  ASSERT_EQ(granul(dir,
                   "import --instrument file.json --broadened ka1.xrdml --cell 4 --hkl 110,111,200"
                   " --strip-ka2 --as MODEL KA1"),
            0)
      << file_text(dir / "err.txt");
  EXPECT_GE(find_line(dir.lines("out.txt"),
                      "--strip-ka2: the model's radiation has no K-alpha2 line, so nothing is "
                      "stripped"),
            0)
      << file_text(dir / "out.txt");
  EXPECT_EQ(dir.lines("MODEL.IDL").size(), dir.lines("KA1.IDL").size());
}

}  // namespace
}  // namespace granul::test
