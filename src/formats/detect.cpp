// Which format a file holds, told from its content, and the reader for it.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "formats/instrument_parameters.h"
#include "formats/readers.h"
#include "formats/scans.h"
#include "formats/text.h"
#include "formats/zip_archive.h"

namespace granul {

namespace {

// Decides a file's format from its bytes, falling back on the extension where content gives no
// answer, then runs the matching reader and merges its scans into one checked pattern. The tests
// run from the most distinctive to the least: zip signature, NUL bytes, XML, marks in the leading
// lines, and finally plain columns, which have no mark of their own. Their order matters, since
// each test relies on the earlier ones having failed. Reading by path adds one step after this,
// taking GSAS wavelengths from a separate instrument file.
std::string extension(const std::string& name) {
  return upper(std::filesystem::path(name).extension().string());
}

// Lines are trimmed first, so an indented mark still counts. The limit keeps a mark from being
// found deep in the data.
bool has_line_starting(const std::vector<std::string_view>& lines, std::string_view start,
                       std::size_t limit) {
  for (std::size_t i = 0; i < lines.size() && i < limit; ++i) {
    if (starts_with_ci(trim(lines[i]), start)) return true;
  }
  return false;
}

// Both formats are zip archives, so only a member that each must have tells them apart. Any other
// archive is an error and never falls through to the text tests.
PatternFormat detect_zip(std::string_view bytes, const std::string& name) {
  const ZipArchive zip(bytes, name);
  if (zip.has("Data0/Profile0.txt")) return PatternFormat::Rasx;
  if (zip.has("Experiment0/DataContainer.xml")) return PatternFormat::Brml;
  bad_input(name, "",
            "a zip archive, but neither a Rigaku RASX (Data0/Profile0.txt) nor a Bruker "
            "BRML (Experiment0/DataContainer.xml)");
}

// Binary formats read through xylib, told by the signature at their start; else by the name.
std::optional<PatternFormat> binary_format(std::string_view bytes, const std::string& ext) {
  for (std::string_view raw : {"RAW ", "RAW2", "RAW1.01", "RAW4.00"}) {
    if (bytes.starts_with(raw)) return PatternFormat::BrukerRaw;
  }
  if (bytes.starts_with("V3RD") || bytes.starts_with("V5RD")) return PatternFormat::PhilipsRd;
  // Reached only for content with a NUL byte and no known signature, so a text file with one of
  // these extensions is not caught here.
  if (ext == ".RD" || ext == ".SD") return PatternFormat::PhilipsRd;
  return std::nullopt;
}

// A Bruker UXD header line: _KEY=value, the key in capitals and digits.
bool is_uxd_key_line(std::string_view line) {
  line = trim(line);
  const std::size_t eq = line.find('=');
  // The equals sign must be at index 2 or later, which leaves at least one key character after the
  // underscore: _A=1 passes, _=1 does not.
  if (line.size() < 3 || line.front() != '_' || eq == std::string_view::npos || eq < 2)
    return false;
  // Lower case rules a line out, which keeps CIF-style names such as _pd_ items from passing as
  // UXD keys.
  for (char c : line.substr(1, eq - 1)) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// Bruker UXD and the text formats read through xylib, told by their marks; else by the name.
std::optional<PatternFormat> xylib_text_format(const std::vector<std::string_view>& lines,
                                               const std::string& ext, std::size_t head) {
  if (!lines.empty() && starts_with_ci(trim(lines.front()), "SIETRONICS XRD SCAN"))
    return PatternFormat::SietronicsCpi;
  for (std::size_t i = 0; i < lines.size() && i < head; ++i) {
    if (is_uxd_key_line(lines[i])) return PatternFormat::BrukerUxd;
  }
  // Both words are required, since one alone could turn up in some other text file.
  if (has_line_starting(lines, "RawScan", head) && has_line_starting(lines, "SampleIdent", head))
    return PatternFormat::PhilipsUdf;
  if (has_line_starting(lines, "*BEGIN", head) && has_line_starting(lines, "*START", head))
    return PatternFormat::RigakuDat;
  // The extension is asked only after all the marks, so a misnamed file with a recognised mark is
  // still read as what it holds.
  if (ext == ".UXD") return PatternFormat::BrukerUxd;
  if (ext == ".UDF") return PatternFormat::PhilipsUdf;
  if (ext == ".CPI") return PatternFormat::SietronicsCpi;
  return std::nullopt;
}

}  // namespace

const char* format_name(PatternFormat f) {
  switch (f) {
    case PatternFormat::Xy:
      return "text columns";
    case PatternFormat::Gsas:
      return "GSAS";
    case PatternFormat::PowderCif:
      return "powder CIF";
    case PatternFormat::Xrdml:
      return "XRDML";
    case PatternFormat::Ras:
      return "Rigaku RAS";
    case PatternFormat::Rasx:
      return "Rigaku RASX";
    case PatternFormat::Brml:
      return "Bruker BRML";
    case PatternFormat::BrukerRaw:
      return "Bruker RAW";
    case PatternFormat::BrukerUxd:
      return "Bruker UXD";
    case PatternFormat::PhilipsUdf:
      return "Philips UDF";
    case PatternFormat::PhilipsRd:
      return "Philips RD";
    case PatternFormat::RigakuDat:
      return "Rigaku DAT";
    case PatternFormat::SietronicsCpi:
      return "Sietronics CPI";
  }
  return "?";
}

PatternFormat detect_format(std::string_view bytes, const std::string& name) {
  if (looks_like_zip(bytes)) return detect_zip(bytes, name);
  const std::string ext = extension(name);
  // A NUL anywhere in the file marks it as binary. This branch always returns or throws, so the
  // tests below see only text.
  if (bytes.find('\0') != std::string_view::npos) {
    if (const auto binary = binary_format(bytes, ext)) return *binary;
    if (ext == ".RAW")
      bad_input(name, "", "a binary .raw file without the signature of a Bruker RAW file");
    bad_input(name, "", "a binary file, not a diffraction pattern of a known format");
  }
  // Skips a UTF-8 byte order mark, which would otherwise hide the opening '<'. Trimming a piece of
  // at most 4096 bytes is enough to find the first visible character.
  const std::string_view start =
      trim(bytes.substr(bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0, 4096));
  if (!start.empty() && start.front() == '<') {
    if (bytes.find("<xrdMeasurements") != std::string_view::npos) return PatternFormat::Xrdml;
    bad_input(name, "", "an XML file, but not XRDML (no xrdMeasurements element)");
  }
  constexpr std::size_t HEAD = 2000;    // lines searched for a format's marks
  std::vector<std::string_view> lines;  // those lines only: a large file is not tabled here
  TextLines all(bytes);
  // The count is tested before the next line is taken, so reading stops at HEAD lines.
  for (std::string_view line; lines.size() < HEAD && all.next(line);) lines.push_back(line);
  // The data mark is accepted only in the first three lines, for a file that lacks the header; the
  // header mark may stand anywhere in the lines searched.
  if (has_line_starting(lines, "*RAS_HEADER_START", HEAD) ||
      has_line_starting(lines, "*RAS_DATA_START", 3)) {
    return PatternFormat::Ras;
  }
  // The _pd_ items are sought in the whole file, as a long CIF may have them beyond the lines
  // kept. A data_ line without them is not enough, and such a file goes on to the later tests.
  if (has_line_starting(lines, "data_", HEAD) && bytes.find("_pd_") != std::string_view::npos) {
    return PatternFormat::PowderCif;
  }
  if (has_line_starting(lines, "BANK", HEAD)) return PatternFormat::Gsas;
  if (const auto text = xylib_text_format(lines, ext, HEAD)) return *text;
  if (ext == ".CIF")
    bad_input(name, "", "a .cif file without a powder pattern (no data_ block with _pd_ items)");
  // Without this stop, a damaged or misnamed file would be taken for text columns and fail there
  // with a less helpful message, or be read wrongly.
  if (ext == ".XRDML" || ext == ".RASX" || ext == ".BRML" || ext == ".RAS" || ext == ".GSA" ||
      ext == ".GSS" || ext == ".FXYE") {
    bad_input(name, "", "named as " + ext.substr(1) + " but its content is not of that format");
  }
  // The last resort: it is reached without any proof that the text holds columns, so read_xy has
  // to cope with arbitrary text.
  return PatternFormat::Xy;
}

namespace {

// Every scan of the file; the formats of one scan give it alone.
std::vector<MeasuredPattern> scans_of(PatternFormat format, std::string_view bytes,
                                      const std::string& name, const ReadOptions& options) {
  switch (format) {
    case PatternFormat::Xy:
      return {read_xy(bytes, name)};
    case PatternFormat::Gsas:
      return {read_gsas(bytes, name)};
    case PatternFormat::PowderCif:
      return {read_pdcif(bytes, name, options.cif_block)};
    case PatternFormat::Xrdml:
      return read_xrdml_scans(bytes, name);
    case PatternFormat::Ras:
      return read_ras_scans(bytes, name);
    case PatternFormat::Rasx:
      return read_rasx_scans(bytes, name);
    case PatternFormat::Brml:
      return read_brml_scans(bytes, name);
    case PatternFormat::BrukerUxd:
      return read_uxd_scans(bytes, name);
    // These five share one reader, which is therefore told the format; the other readers each
    // serve a single format.
    case PatternFormat::BrukerRaw:
    case PatternFormat::PhilipsUdf:
    case PatternFormat::PhilipsRd:
    case PatternFormat::RigakuDat:
    case PatternFormat::SietronicsCpi:
      return read_xylib_scans(bytes, name, format);
  }
  return {};
}

}  // namespace

// Works on bytes alone and never opens a file, so options.instrument_file has no effect here;
// read_measured_file applies it afterwards.
MeasuredPattern read_measured(std::string_view bytes, const std::string& name,
                              const ReadOptions& options) {
  const PatternFormat format = detect_format(bytes, name);
  MeasuredPattern p = combined_scans(scans_of(format, bytes, name, options), options.scan, name);
  check_pattern(p);
  return p;
}

namespace {

// The file's bytes in a string made once at the file's size (a stream would hold them twice
// over while it grows, and copy them once more at the end).
std::string file_bytes(const std::string& path) {
  // Opening at the end makes the first tellg give the file's size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw InputError(path + ": cannot be opened for reading");
  const std::streamoff size = in.tellg();
  if (size < 0) {  // not a file that has a size (a pipe): read to its end
    in.clear();
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  in.seekg(0);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));  // a file cut while it is read
  if (in.bad()) throw InputError(path + ": cannot be read");
  return bytes;
}

// GSAS keeps the wavelengths in the instrument parameter file, not the data file: the one
// named, else the one beside it.
void take_instrument_file(MeasuredPattern& p, bool gsas, const ReadOptions& options) {
  // A named file goes before one found beside the data. For other formats a named file is not an
  // error; a note says it was ignored.
  const std::string& named = options.instrument_file;
  if (!gsas) {
    if (!named.empty())
      p.notes.push_back("the instrument parameter file " + named +
                        " is not used: this is not a GSAS file");
    return;
  }
  const std::string file = named.empty() ? instrument_file_beside(p.source) : named;
  // With no file named or found, the pattern keeps whatever wavelength its own text stated.
  if (file.empty()) return;
  const InstrumentWavelengths w = read_instrument_parameters(file_bytes(file), file);
  if (w.ka1 > 0) {
    take_instrument_wavelengths(p, w, file);
    // Checked a second time, because the wavelengths have changed since read_measured checked the
    // pattern.
    check_pattern(p);
  } else if (!named.empty()) {
    // A file the caller asked for must deliver a wavelength, so its failure is an error; one
    // merely found beside the data earns only a note.
    bad_input(file, "", "no wavelength in it (no INS ICONS line, no Lam or Lam1 line)");
  } else {
    p.notes.push_back("the instrument parameter file " + file + " beside it gives no wavelength");
  }
}

}  // namespace

MeasuredPattern read_measured_file(const std::string& path, const ReadOptions& options) {
  const std::string bytes = file_bytes(path);
  MeasuredPattern p = read_measured(bytes, path, options);
  // The format is detected again because read_measured returns only the pattern, whose format text
  // varies with the layout, such as "GSAS STD" or "GSAS FXYE".
  take_instrument_file(p, detect_format(bytes, path) == PatternFormat::Gsas, options);
  return p;
}

}  // namespace granul
