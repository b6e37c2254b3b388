// The wavelengths of GSAS and GSAS-II instrument parameter files, and the one beside a file.
#include "formats/instrument_parameters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/e2e.h"

namespace granul {
namespace {

namespace fs = std::filesystem;

const fs::path DATA = fs::path(GRANUL_SOURCE_DIR) / "tests" / "data" / "formats";

// Binary mode keeps the line ends as they are in the file, so the reader itself meets any carriage
// return; the path goes along as the name for its messages.
InstrumentWavelengths read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return read_instrument_parameters(ss.str(), path.string());
}

// The ICONS lines, read off by eye: "INS  1 ICONS  1.540500  1.544300  0.0  0  0.7  0  0.5" and
// "INS  1 ICONS 0.4139090    0.0000    0.0000    0.990    0     0.500" (lambda2 0: one).
TEST(InstrumentParameters, GsasPrmFilesGiveTheirIconsWavelengths) {
  const InstrumentWavelengths lab = read_file(DATA / "INST_XRY.PRM");
  EXPECT_EQ(lab.ka1, 1.5405);
  EXPECT_EQ(lab.ka2, 1.5443);
  EXPECT_EQ(lab.ratio, 0.5);
  const InstrumentWavelengths synchrotron = read_file(DATA / "11bm_gsas.prm");
  EXPECT_EQ(synchrotron.ka1, 0.4139090);
  EXPECT_EQ(synchrotron.ka2, 0.0);
  // The line carries 0.500, but without a second wavelength the ratio is reported as 0.
  EXPECT_EQ(synchrotron.ratio, 0.0);
}

TEST(InstrumentParameters, GsasIIInstprmKeys) {
  const InstrumentWavelengths doublet = read_instrument_parameters(
      "#GSAS-II instrument parameter file; do not add/delete items!\n"
      "Type:PXC\nBank:1.0\nLam1:1.540500\nLam2:1.544300\nZero:0.0\nPolariz.:0.7\n"
      "I(L2)/I(L1):0.5\nU:2.0\n",
      "lab.instprm");
  EXPECT_EQ(doublet.ka1, 1.5405);
  EXPECT_EQ(doublet.ka2, 1.5443);
  EXPECT_EQ(doublet.ratio, 0.5);
  // The value is a comma-separated list here, of which the first entry is taken, and the lines end
  // in CRLF.
  const InstrumentWavelengths one =
      read_instrument_parameters("Type:PXC\r\nLam:0.413909,0.413909,False\r\n", "s.instprm");
  EXPECT_EQ(one.ka1, 0.413909);
  EXPECT_EQ(one.ka2, 0.0);
  // A file without a wavelength key is no error: ka1 stays 0, which callers must read as none
  // given.
  EXPECT_EQ(read_instrument_parameters("Type:PNT\nZero:0\n", "tof.instprm").ka1, 0.0);
}

TEST(InstrumentParameters, BadValuesNameTheFileLineAndField) {
  // The ICONS field is ten columns wide, so the message says 13-22 although the text starts at 15.
  // The negative wavelength parses as a number and is refused for its value, hence a message
  // without columns. The key is reported in upper case, whatever the file has.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"INS  1 ICONS  1.54x500  1.544300\n", "a.prm, line 1, columns 13-22 (ICONS lambda1): "},
      {"INS  1 ICONS -1.540500\n", "a.prm, line 1 (ICONS): the wavelength -1.5405 angstrom"},
      {"Type:PXC\nLam1:abc\n", "a.prm, line 2 (LAM1): 'abc' is not a number"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      read_instrument_parameters(text, "a.prm");
      // Reached only if nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

TEST(InstrumentParameters, TheFileBesideHasTheSameStemAndAnyCaseOfExtension) {
  test::RunFolder dir;
  dir.write("scan.gsa", {"t"});
  // A parameter file with another stem must not be picked up, so the answer below is still the
  // empty string.
  dir.write("other.prm", {"x"});
  EXPECT_EQ(instrument_file_beside((dir / "scan.gsa").string()), "");
  dir.write("scan.PRM", {"x"});
  EXPECT_EQ(instrument_file_beside((dir / "scan.gsa").string()), (dir / "scan.PRM").string());
  dir.write("scan.instprm", {"x"});
  // Both scan.PRM and scan.instprm now lie beside the scan, and the choice between them is refused
  // instead of being settled by some order of preference.
  EXPECT_THROW(instrument_file_beside((dir / "scan.gsa").string()), InputError);
}

}  // namespace
}  // namespace granul
