// The formats read through xylib: Bruker RAW (versions 1 to 4), Philips UDF and RD, Rigaku DAT
// and Sietronics CPI. xylib reads from a path, so the bytes go to a private
// temporary file first; its first column is 2-theta, its second the counts, and its metadata
// give what the file says of wavelengths, time, sample and date.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <optional>

#include "formats/readers.h"
#include "formats/scans.h"
#include "formats/text.h"
#include "formats/xylib_library.h"

namespace granul {

namespace {

// xylib's own name of each format: the reader is chosen here, never guessed by xylib.
const char* xylib_name(PatternFormat format) {
  switch (format) {
    case PatternFormat::BrukerRaw:
      return "bruker_raw";
    case PatternFormat::PhilipsUdf:
      return "philips_udf";
    case PatternFormat::PhilipsRd:
      return "philips_rd";
    case PatternFormat::RigakuDat:
      return "rigaku_dat";
    case PatternFormat::SietronicsCpi:
      return "cpi";
    default:
      return nullptr;
  }
}

// A copy of the bytes in a file only this process may read, removed when the copy goes out of
// scope, whatever the way out.
class TemporaryCopy {
 public:
  TemporaryCopy(std::string_view bytes, const std::string& name) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "granul-XXXXXX").string();
    if (ec) pattern = "/tmp/granul-XXXXXX";
    const int fd = mkstemp(pattern.data());  // mode 0600
    if (fd < 0) fail(name, pattern);
    path_ = pattern;
    const bool written = write_all(fd, bytes);
    const int write_error = errno;
    const bool closed = close(fd) == 0;
    if (!written) errno = write_error;
    if (!written || !closed) fail(name, path_);
  }
  ~TemporaryCopy() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;
  const std::string& path() const { return path_; }

 private:
  static bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  [[noreturn]] void fail(const std::string& name, const std::string& where) {
    const std::string why = std::strerror(errno);
    if (!path_.empty()) unlink(path_.c_str());
    bad_input(name, "", "no temporary copy for xylib could be written to " + where + ": " + why);
  }
  std::string path_;
};

// A data set loaded by xylib, freed when it goes out of scope.
class Dataset {
 public:
  Dataset(const XylibLibrary& x, void* handle) : x_(x), handle_(handle) {}
  ~Dataset() { x_.free_dataset(handle_); }
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;
  void* handle() const { return handle_; }

 private:
  const XylibLibrary& x_;
  void* handle_;
};

// The blocks of the data set, in file order: each a scan of its own.
std::vector<void*> blocks_of(const XylibLibrary& x, const Dataset& ds, const std::string& file) {
  std::vector<void*> blocks;
  while (void* b = x.get_block(ds.handle(), static_cast<int>(blocks.size()))) blocks.push_back(b);
  if (blocks.empty()) bad_input(file, "", "xylib found no block of data in it");
  return blocks;
}

void read_points(const XylibLibrary& x, void* block, const std::string& where,
                 MeasuredPattern& p) {
  const int columns = x.count_columns(block);
  if (columns < 2) {
    bad_input(
        p.source, where,
        "no 2-theta column beside the intensities (" + std::to_string(columns) + " column(s))");
  }
  // A column of a fixed step is a generator without a length of its own (-1 rows).
  const int x_rows = x.count_rows(block, 1), rows = x.count_rows(block, 2);
  if (x_rows >= 0 && x_rows != rows) {
    bad_input(p.source, where,
              "the 2-theta column has " + std::to_string(x_rows) + " values for " +
                  std::to_string(rows) + " intensities");
  }
  for (int r = 0; r < rows; ++r) {
    p.two_theta.push_back(x.get_data(block, 1, r));
    p.y.push_back(x.get_data(block, 2, r));
  }
}

struct Metadata {
  const XylibLibrary& x;
  void* dataset;
  void* block;

  // The first of `keys` the block or else the data set gives, without quotes; empty values
  // count as missing.
  std::optional<std::pair<std::string, std::string>> find(
      std::initializer_list<const char*> keys) const {
    for (const char* key : keys) {
      const char* v = x.block_metadata(block, key);
      if (!v) v = x.dataset_metadata(dataset, key);
      std::string_view text = trim(v ? v : "");
      if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        text = trim(text.substr(1, text.size() - 2));
      if (!text.empty()) return std::pair{std::string(key), std::string(text)};
    }
    return std::nullopt;
  }

  std::string text(std::initializer_list<const char*> keys) const {
    const auto found = find(keys);
    return found ? found->second : "";
  }

  // The number under the first key found; 0 when none is.
  double number(std::initializer_list<const char*> keys, const std::string& file) const {
    const auto found = find(keys);
    if (!found) return 0;
    const auto v = to_number(found->second);
    if (!v)
      bad_input(file, "metadata " + found->first,
                granul::quoted(found->second) + " is not a number");
    return *v;
  }
};

// Files write 0 for a line they do not use.
double wavelength(const Metadata& m, std::initializer_list<const char*> keys,
                  const std::string& file) {
  const double v = m.number(keys, file);
  return v == 0 ? 0 : checked_wavelength(v, file, "metadata " + m.find(keys)->first);
}

// Seconds per step: stated, or from a Rigaku scan speed in degrees per minute.
double counting_time(const Metadata& m, const std::string& file) {
  const double stated = m.number({"TIME_PER_STEP", "STEPTIME", "ScanStepTime"}, file);
  if (stated != 0) return stated;
  const double speed = m.number({"SPEED"}, file), step = m.number({"STEP"}, file);
  return speed > 0 && step > 0 ? step / speed * 60.0 : 0.0;
}

void read_metadata(const Metadata& m, MeasuredPattern& p) {
  p.ka1 = wavelength(m, {"ALPHA1", "WL1", "LabdaAlpha1", "WAVE_LENGTH1", "USED_LAMBDA"}, p.source);
  p.ka2 = wavelength(m, {"ALPHA2", "WL2", "LabdaAlpha2", "WAVE_LENGTH2"}, p.source);
  if (p.ka2 > 0) p.ka2_ratio = m.number({"ALPHA_RATIO", "WLRATIO", "RatioAlpha21"}, p.source);
  p.counting_time = counting_time(m, p.source);
  p.title = m.text({"SAMPLE_ID", "SAMPLE", "SampleIdent", "Title1"});
  p.date = m.text({"MEASURE_DATE", "DATEMEASURED"});
  const std::string time = m.text({"MEASURE_TIME"});
  if (!p.date.empty() && !time.empty()) p.date += " " + time;
}

// xylib makes no promise about threads: several runs of a batch read one at a time.
std::mutex& xylib_mutex() {
  static std::mutex m;
  return m;
}

}  // namespace

std::vector<MeasuredPattern> read_xylib_scans(std::string_view bytes, const std::string& name,
                                              PatternFormat format) {
  const char* xylib_format = xylib_name(format);
  if (!xylib_format)
    bad_input(name, "", std::string(format_name(format)) + " is not read by xylib");
  const XylibLibrary& x = XYLIB.table(name);
  const TemporaryCopy copy(bytes, name);
  const std::lock_guard lock(xylib_mutex());
  void* handle = x.load_file(copy.path().c_str(), xylib_format, nullptr);
  if (!handle) bad_input(name, "", "xylib could not read it as " + std::string(format_name(format)));
  const Dataset ds(x, handle);
  std::vector<MeasuredPattern> scans;
  for (void* block : blocks_of(x, ds, name)) {
    MeasuredPattern& p = scans.emplace_back();
    p.source = name;
    p.format = format_name(format);
    read_points(x, block, "block " + std::to_string(scans.size()), p);
    read_metadata(Metadata{x, ds.handle(), block}, p);
    p.counts = true;
  }
  return scans;
}

MeasuredPattern read_with_xylib(std::string_view bytes, const std::string& name,
                                PatternFormat format) {
  return combined_scans(read_xylib_scans(bytes, name, format), 0, name);
}

}  // namespace granul
