// Sequential text files opened by unit number. Output files keep their descriptor open and
// take whole lines through a buffer; input files are read whole when opened.
#include "platform/units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "platform/errors.h"

namespace granul {

namespace {

constexpr std::size_t BUFFER_BYTES = 1 << 16;  // a fuller buffer goes to disk at once

std::string trimmed(const std::string& name) {
  const std::size_t end = name.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The whole content of an open file, or the error number of a failed read.
int read_all(int fd, std::string& content) {
  struct stat st {};
  // Read straight into a string of the file's size; a file that grows meanwhile goes on in steps.
  const std::size_t expected =
      ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  std::size_t have = 0;
  content.resize(expected + 1);
  for (;;) {
    if (have == content.size()) content.resize(2 * content.size() + 65536);
    const ssize_t n = ::read(fd, content.data() + have, content.size() - have);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    have += static_cast<std::size_t>(n);
  }
  content.resize(have);
  return 0;
}

// Where each line starts, and one entry more where the line after the last would start: a
// line runs to the "\n" before the next start. A last line without "\n" still counts.
std::vector<std::size_t> line_starts(const std::string& content) {
  std::vector<std::size_t> starts;
  starts.reserve(content.size() / 8 + 2);
  starts.push_back(0);
  const std::size_t size = content.size();
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: a byte of the word is a line end where it is zero after the XOR.
    constexpr std::uint64_t ONES = 0x0101010101010101u;
    constexpr std::uint64_t LOW7 = 0x7f7f7f7f7f7f7f7fu;
    for (; i + 8 <= size; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, content.data() + i, 8);
      const std::uint64_t x = word ^ (ONES * '\n');
      // The top bit of each byte that is zero, and of no other (no carries between bytes).
      std::uint64_t zero = ~(((x & LOW7) + LOW7) | x | LOW7);
      for (; zero != 0; zero &= zero - 1) {
        starts.push_back(i + static_cast<std::size_t>(std::countr_zero(zero)) / 8 + 1);
      }
    }
  }
  for (; i < size; ++i) {
    if (content[i] == '\n') starts.push_back(i + 1);
  }
  // As if the content ended with a line end, so every line ends one place before the next.
  if (size > 0 && content.back() != '\n') starts.push_back(size + 1);
  return starts;
}

// Splits at "\n"; a "\r" before a line end is dropped, a last line without "\n" still counts.
std::vector<std::string> split_lines(const std::string& content) {
  const std::vector<std::size_t> starts = line_starts(content);
  std::vector<std::string> lines;
  lines.reserve(starts.size() - 1);
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    std::size_t stop = starts[i + 1] - 1;
    if (stop > starts[i] && content[stop - 1] == '\r') --stop;
    lines.emplace_back(content, starts[i], stop - starts[i]);
  }
  return lines;
}

// Writes all of `bytes` at `at`; on failure returns the error number and how much was written.
int write_at(int fd, const std::string& bytes, long long at, std::size_t& done) {
  done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(at + static_cast<long long>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

Units::~Units() {
  for (auto& [unit, f] : files_) {
    try {
      sync(f);
    } catch (const std::exception&) {
      // A destructor must not throw; a file that cannot be written keeps its whole lines.
    }
    if (f.fd >= 0) ::close(f.fd);
  }
}

int Units::open(int unit, const std::string& path, OpenMode mode) {
  if (is_open(unit)) close(unit);
  File f;
  f.name = trimmed(path);
  f.path = path_of(unit, f.name);
  // A NUL would end the name the system sees early and open another file.
  if (f.path.find('\0') != std::string::npos) return EINVAL;
  if (mode == OpenMode::Old) {
    Descriptor d{::open(f.path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (d.fd < 0) return errno != 0 ? errno : EIO;
    if (const int error = read_all(d.fd, f.text); error != 0) return error;
    f.starts = line_starts(f.text);
    f.held = true;
  } else {
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mode == OpenMode::New ? O_EXCL : 0);
    f.fd = ::open(f.path.c_str(), flags, 0666);
    if (f.fd < 0) return errno != 0 ? errno : EIO;
    struct stat st {};
    if (::fstat(f.fd, &st) == 0) f.size = st.st_size;
  }
  files_[unit] = std::move(f);
  return 0;
}

void Units::open_memory(int unit, const std::string& name, std::vector<std::string> lines) {
  if (is_open(unit)) close(unit);
  File f;
  f.name = name;
  f.lines = std::move(lines);
  files_[unit] = std::move(f);
}

bool Units::is_open(int unit) const { return files_.count(unit) != 0; }

void Units::close(int unit, bool keep) {
  File& f = file(unit);
  if (keep) {
    sync(f);
    close_descriptor(f);
  } else {
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    if (!f.path.empty() && ::unlink(f.path.c_str()) != 0 && errno != ENOENT) {
      throw WriteError(f.path, errno, "delete");
    }
  }
  files_.erase(unit);
  last_file_ = nullptr;
}

void Units::rewind(int unit) {
  File& f = file(unit);
  sync(f);
  f.pos = 0;
  f.offset = 0;
  f.line = 0;
  f.unended = false;
}

void Units::endfile(int unit) {
  File& f = file(unit);
  if (f.fd < 0) {
    if (!f.path.empty()) throw std::logic_error(f.path + " is open to be read only");
    if (f.pos < f.lines.size()) f.lines.resize(f.pos);
    return;
  }
  sync(f);
  if (f.size > f.offset && ::ftruncate(f.fd, static_cast<off_t>(f.offset)) != 0) {
    throw WriteError(f.path, errno);
  }
  f.size = std::min(f.size, f.offset);
  f.ahead.clear();
}

std::optional<std::string> Units::read(int unit) {
  File& f = file(unit);
  if (f.fd >= 0) return read_disk(f);
  if (f.pos >= line_count(f)) return std::nullopt;
  if (f.held) return std::string(held_line(f, f.pos++));
  return f.lines[f.pos++];
}

std::optional<std::string_view> Units::read_view(int unit) {
  File& f = file(unit);
  if (f.fd >= 0) {
    // An output file read back: the line is kept in the unit until the next read.
    auto line = read_disk(f);
    if (!line) return std::nullopt;
    f.view = std::move(*line);
    return std::string_view(f.view);
  }
  if (f.pos >= line_count(f)) return std::nullopt;
  if (f.held) return held_line(f, f.pos++);
  return std::string_view(f.lines[f.pos++]);
}

int Units::skip(int unit, int count) {
  File& f = file(unit);
  if (f.fd >= 0) {
    int done = 0;
    while (done < count && read_disk(f)) ++done;
    return done;
  }
  const std::size_t left = line_count(f) - std::min(f.pos, line_count(f));
  const std::size_t done = std::min(left, static_cast<std::size_t>(std::max(count, 0)));
  f.pos += done;
  return static_cast<int>(done);
}

std::size_t Units::line_count(const File& f) {
  return f.held ? f.starts.size() - 1 : f.lines.size();
}

// A line of an "OLD" file, without its line end (and the "\r" before it).
std::string_view Units::held_line(const File& f, std::size_t index) {
  const std::size_t start = f.starts[index];
  std::size_t stop = f.starts[index + 1] - 1;
  if (stop > start && f.text[stop - 1] == '\r') --stop;
  return std::string_view(f.text).substr(start, stop - start);
}

std::string Units::path_of(int unit, const std::string& name) const {
  const auto own = unit_folders_.find(unit);
  const std::string& folder = own != unit_folders_.end() ? own->second : folder_;
  if (folder.empty() || name.empty() || name[0] == '/') return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void Units::write(int unit, const std::string& line) {
  File& f = file(unit);
  if (f.fd < 0) {
    if (!f.path.empty()) throw std::logic_error(f.path + " is open to be read only");
    f.lines.resize(f.pos);
    f.lines.push_back(line);
    ++f.pos;
    return;
  }
  f.ahead.clear();
  if (f.unended) {  // the last line read had no line end: it gets one before the new line
    f.pending += '\n';
    ++f.offset;
    f.unended = false;
  }
  f.pending += line;
  f.pending += '\n';
  f.offset += static_cast<long long>(line.size()) + 1;
  ++f.line;
  if (f.pending.size() >= BUFFER_BYTES) sync(f);
}

int Units::line_number(int unit) const {
  const File& f = file(unit);
  return f.fd >= 0 ? f.line : static_cast<int>(f.pos);
}

const std::string& Units::name(int unit) const { return file(unit).name; }

const std::vector<std::string>& Units::lines(int unit) const {
  File& f = files_.at(unit);
  if (f.fd >= 0) {
    sync(f);
    std::string content;
    if (::lseek(f.fd, 0, SEEK_SET) != 0) throw WriteError(f.path, errno, "read");
    if (const int error = read_all(f.fd, content); error != 0) {
      throw WriteError(f.path, error, "read");
    }
    f.lines = split_lines(content);
  } else if (f.held && f.lines.size() != line_count(f)) {
    f.lines.clear();  // made once: an "OLD" file does not change
    for (std::size_t i = 0; i < line_count(f); ++i) f.lines.emplace_back(held_line(f, i));
  }
  return f.lines;
}

void Units::flush(int unit) { sync(file(unit)); }

// Every unit is flushed even when one cannot be written; the first such error is passed on.
void Units::flush_all() {
  std::exception_ptr first;
  for (auto& [unit, f] : files_) {
    try {
      sync(f);
    } catch (const std::exception&) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

// Every unit is closed even when one cannot be written; the first such error is passed on.
void Units::close_all() {
  std::exception_ptr first;
  for (auto& [unit, f] : files_) {
    try {
      sync(f);
      close_descriptor(f);
    } catch (const std::exception&) {
      if (!first) first = std::current_exception();
      if (f.fd >= 0) ::close(f.fd);
    }
  }
  files_.clear();
  last_file_ = nullptr;
  if (first) std::rethrow_exception(first);
}

Units::File& Units::file(int unit) { return lookup(unit); }

const Units::File& Units::file(int unit) const { return lookup(unit); }

Units::File& Units::lookup(int unit) const {
  if (last_file_ != nullptr && last_unit_ == unit) return *last_file_;
  const auto it = files_.find(unit);
  if (it == files_.end()) throw std::logic_error("unit " + std::to_string(unit) + " is not open");
  last_unit_ = unit;
  last_file_ = &it->second;
  return it->second;
}

// Puts the buffered lines on disk, where they end the file. A write that fails keeps every
// whole line that reached the disk and cuts off a part line; the error is reported once.
void Units::sync(File& f) {
  if (f.fd < 0 || f.pending.empty()) return;
  std::string bytes;
  bytes.swap(f.pending);
  const long long at = f.offset - static_cast<long long>(bytes.size());
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) throw WriteError(f.path, errno);
  if (st.st_nlink == 0) throw WriteError(f.path, ENOENT);  // removed while the run went on
  std::size_t done = 0;
  if (const int error = write_at(f.fd, bytes, at, done); error != 0) {
    const std::size_t whole = done == 0 ? 0 : bytes.rfind('\n', done - 1) + 1;
    f.offset = at + static_cast<long long>(whole);
    f.size = ::ftruncate(f.fd, static_cast<off_t>(f.offset)) == 0 ? f.offset : f.size;
    throw WriteError(f.path, error);
  }
  if (f.size > f.offset && ::ftruncate(f.fd, static_cast<off_t>(f.offset)) != 0) {
    throw WriteError(f.path, errno);
  }
  f.size = f.offset;
}

void Units::close_descriptor(File& f) {
  if (f.fd < 0) return;
  const int fd = f.fd;
  f.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) throw WriteError(f.path, errno);
}

// The next line of an output file read back from disk, through the read-ahead buffer.
std::optional<std::string> Units::read_disk(File& f) {
  sync(f);
  for (;;) {
    const long long ahead_end = f.ahead_at + static_cast<long long>(f.ahead.size());
    if (f.offset >= f.ahead_at && f.offset <= ahead_end) {
      const std::size_t from = static_cast<std::size_t>(f.offset - f.ahead_at);
      const std::size_t nl = f.ahead.find('\n', from);
      if (nl != std::string::npos) {
        std::size_t stop = nl;
        if (stop > from && f.ahead[stop - 1] == '\r') --stop;
        f.offset = f.ahead_at + static_cast<long long>(nl) + 1;
        ++f.line;
        return f.ahead.substr(from, stop - from);
      }
      // Keep the unread part and read more behind it.
      f.ahead.erase(0, from);
      f.ahead_at = f.offset;
    } else {
      f.ahead.clear();
      f.ahead_at = f.offset;
    }
    char buffer[65536];
    const long long at = f.ahead_at + static_cast<long long>(f.ahead.size());
    ssize_t n;
    do {
      n = ::pread(f.fd, buffer, sizeof buffer, static_cast<off_t>(at));
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw WriteError(f.path, errno, "read");
    if (n == 0) {
      if (f.ahead.empty()) return std::nullopt;
      std::string last;
      last.swap(f.ahead);  // a last line without a line end
      if (!last.empty() && last.back() == '\r') last.pop_back();
      f.offset = at;
      f.ahead_at = at;
      f.unended = true;
      ++f.line;
      return last;
    }
    f.ahead.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace granul
