// GSAS and GSAS-II instrument parameter files: only their wavelengths are read.
#include "formats/instrument_parameters.h"

#include <cmath>
#include <filesystem>
#include <vector>

#include "formats/text.h"
#include "formats/wavelengths.h"

namespace granul {

namespace {

namespace fs = std::filesystem;

// One Fortran field of the ICONS line: 0-based first column and width, with its name.
struct Field {
  std::size_t first, width;
  const char* name;
};

// INS  n ICONS: lambda1, lambda2 (0 for one wavelength), zero (3F10), ten columns unused, the
// polarisation (F10), its type (I5), and the Ka2/Ka1 ratio (F10), after the 12 of the key.
constexpr Field LAMBDA1{12, 10, "lambda1"}, LAMBDA2{22, 10, "lambda2"}, RATIO{67, 10, "ratio"};

// The key is padded, as in " ICONS", hence the trim; the bank number before it is not looked at.
// The size test comes before substr, which throws when its start lies past the end.
bool is_icons_line(std::string_view line) {
  return starts_with_ci(line, "INS") && line.size() > 12 &&
         upper(trim(line.substr(6, 6))) == "ICONS";
}

double field_value(std::string_view line, const Field& f, std::size_t number,
                   const std::string& name) {
  // A line may end before the field starts, where substr would throw; such a field counts as
  // blank. A field cut short by the end of the line is read as far as it goes.
  const std::string_view text =
      f.first < line.size() ? trim(line.substr(f.first, f.width)) : std::string_view();
  if (text.empty()) return 0;  // a blank field reads as zero in Fortran
  const auto v = to_number(text);
  if (!v) {
    // Columns are reported from 1: LAMBDA2 starts at 22 and is 10 wide, so the message says 23-32.
    bad_input(name,
              "line " + std::to_string(number) + ", columns " + std::to_string(f.first + 1) + "-" +
                  std::to_string(f.first + f.width) + " (ICONS " + f.name + ")",
              quoted(text) + " is not a number");
  }
  return *v;
}

InstrumentWavelengths read_prm(const std::vector<std::string_view>& lines,
                               const std::string& name) {
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (!is_icons_line(lines[n])) continue;
    InstrumentWavelengths w;
    const std::string where = "line " + std::to_string(n + 1) + " (ICONS)";
    w.ka1 = checked_wavelength(field_value(lines[n], LAMBDA1, n + 1, name), name, where);
    w.ka2 = field_value(lines[n], LAMBDA2, n + 1, name);
    // checked_wavelength refuses zero, which here means one wavelength, so only another value is
    // checked; a negative one is rejected there. The ratio columns are read only when there is a
    // second wavelength.
    if (w.ka2 != 0) {
      checked_wavelength(w.ka2, name, where);
      w.ratio = field_value(lines[n], RATIO, n + 1, name);
    }
    return w;  // the first bank's, the one the data reader reads
  }
  return {};
}

// GSAS-II writes "Key:value" lines, some with more comma-separated fields after the value.
InstrumentWavelengths read_instprm(const std::vector<std::string_view>& lines,
                                   const std::string& name) {
  InstrumentWavelengths w;
  // Lam and Lam1 both land in ka1, and a repeated key overwrites its earlier value, whereas
  // read_prm stops at its first match.
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = trim(lines[n]);
    const std::size_t colon = line.find(':');
    if (line.empty() || line.front() == '#' || colon == std::string_view::npos) continue;
    const std::string key = upper(trim(line.substr(0, colon)));
    if (key != "LAM" && key != "LAM1" && key != "LAM2" && key != "I(L2)/I(L1)") continue;
    const std::string_view text = trim(split_on_commas(line.substr(colon + 1)).front());
    const auto v = to_number(text);
    const std::string where = "line " + std::to_string(n + 1) + " (" + key + ")";
    if (!v) bad_input(name, where, quoted(text) + " is not a number");
    if (key == "I(L2)/I(L1)") {
      w.ratio = *v;
    } else {
      (key == "LAM2" ? w.ka2 : w.ka1) = checked_wavelength(*v, name, where);
    }
  }
  // Since checked_wavelength refuses zero, ka1 is still 0 only when no Lam or Lam1 line was found;
  // a lone Lam2 or ratio is then dropped.
  if (w.ka1 == 0) return {};
  return w;
}

}  // namespace

// A single line starting with INS and a blank, anywhere in the file, selects the fixed-column
// reader; the name serves only for messages.
InstrumentWavelengths read_instrument_parameters(std::string_view bytes, const std::string& name) {
  const auto lines = text_lines(bytes);
  for (const std::string_view line : lines) {
    if (starts_with_ci(line, "INS ")) return read_prm(lines, name);
  }
  return read_instprm(lines, name);
}

std::string instrument_file_beside(const std::string& data_path) {
  const fs::path data(data_path);
  // A bare file name has an empty parent path, which cannot be listed, so the current folder
  // stands in.
  const fs::path folder = data.has_parent_path() ? data.parent_path() : fs::path(".");
  std::vector<fs::path> found;
  std::error_code ec;
  // With the error_code overloads a folder that cannot be read ends the loop instead of throwing,
  // leaving what was found up to then.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string ext = upper(p.extension().string());
    if (p.stem() == data.stem() && (ext == ".PRM" || ext == ".INSTPRM") && p != data)
      found.push_back(p);
  }
  // The order of directory entries is unspecified, so taking the first of two could differ between
  // machines.
  if (found.size() > 1) {
    bad_input(data_path, "",
              "two instrument parameter files lie beside it, " + found[0].filename().string() +
                  " and " + found[1].filename().string() + ": name one with --instrument-file");
  }
  // For a bare name the entry is ./scan.prm and the folder is taken off again: scan.gsa gives
  // scan.prm, run/scan.gsa gives run/scan.prm.
  return found.empty() ? "" : (data.has_parent_path() ? found[0] : found[0].filename()).string();
}

void take_instrument_wavelengths(MeasuredPattern& p, const InstrumentWavelengths& w,
                                 const std::string& file) {
  const bool had = p.ka1 > 0;
  const double before = p.ka1;
  // All three are replaced together, zeros included, so that no second wavelength or ratio of the
  // data file stays beside the new Ka1.
  p.ka1 = w.ka1;
  p.ka2 = w.ka2;
  p.ka2_ratio = w.ratio;
  std::string what = "Ka1 " + wavelength_text(w.ka1) + " angstrom";
  if (w.ka2 > 0) {
    what = "Ka1 " + wavelength_text(w.ka1) + ", Ka2 " + wavelength_text(w.ka2) + " angstrom" +
           (w.ratio > 0 ? ", ratio " + number_text(w.ratio) : "");
  } else {
    what += ", one wavelength";
  }
  // A data file's 1.5405 against 1.5406 here differs by 1e-4, above the tolerance, and is noted as
  // replaced.
  if (had) {
    what += std::fabs(before - w.ka1) <= 1e-6
                ? " (as the data file states too)"
                : " (in place of the data file's " + wavelength_text(before) + ")";
  }
  p.notes.push_back("wavelengths from the instrument parameter file " +
                    fs::path(file).filename().string() + ": " + what);
}

}  // namespace granul
