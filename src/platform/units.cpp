// Sequential text files opened by unit number. Output files keep their descriptor open and
// take whole lines through a buffer; input files are read a window of whole lines at a time,
// which takes a few pages however long the file (a pipe or device is read whole at once).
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
#include <utility>

#include "platform/errors.h"
#include "platform/whole_file.h"

namespace granul {

namespace {

constexpr std::size_t BUFFER_BYTES = 1 << 16;  // a fuller buffer goes to disk at once
constexpr std::size_t WINDOW_BYTES = 1 << 16;  // read from an input file at a time
constexpr int CHANGED = -1;                    // "the file changed while it was read"

// The modification time, to the nanosecond.
long long modified_ns(const struct stat& st) {
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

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

// Bytes read from a file into a buffer that is not cleared first (the reading fills it).
struct Content {
  PaddedBuffer bytes;
  std::size_t size = 0;
};

// The whole content of an open file, or the error number of a failed read.
int read_all(int fd, Content& content) {
  struct stat st {};
  // Read straight into a buffer of the file's size; a file that grows meanwhile goes on in steps.
  const std::size_t expected =
      ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  std::size_t room = expected + 1;  // the end of the file shows as a read of nothing
  content.bytes = PaddedBuffer(room);
  content.size = 0;
  for (;;) {
    if (content.size == room) {
      room = 2 * room + 65536;
      PaddedBuffer larger(room);
      std::memcpy(larger.data(), content.bytes.data(), content.size);
      content.bytes = std::move(larger);
    }
    const ssize_t n = ::read(fd, content.bytes.data() + content.size, room - content.size);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.size += static_cast<std::size_t>(n);
  }
  content.bytes.pad_at(content.size);
  return 0;
}

// Passes over up to `count` lines of content read by read_all from `at`; returns how many
// there were.
int skip_lines(const char* text, std::size_t size, std::size_t& at, int count) {
  // Whole stretches while their line ends do not complete the count, each stretch shorter than
  // the one before, then byte by byte. A byte lane counts up to 255 line ends: the longest
  // stretch is 252 groups, taken four at a time.
  constexpr std::size_t STRETCHES[] = {16 * 252, 16 * 16, 16};
  std::size_t done = 0;
  const std::size_t wanted = static_cast<std::size_t>(std::max(count, 0));
  std::size_t i = at;
  for (const std::size_t step : STRETCHES) {
    while (i + step <= size) {
      const std::size_t ends = simd::line_ends(text + i, step / 16);
      if (done + ends >= wanted) break;
      done += ends;
      i += step;
    }
  }
  for (; i < size && done < wanted; ++i) {
    if (text[i] == '\n') ++done;
  }
  // A last line without a line end counts too.
  if (done < wanted && i > at && i == size && text[size - 1] != '\n') ++done;
  at = i;
  return static_cast<int>(done);
}

// The lines of content read by read_all.
std::vector<std::string> split_lines(PaddedBytes text, std::size_t size) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < size;) lines.emplace_back(held_line_at(text, size, at));
  return lines;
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
    close_input(f);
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
    if (const int error = open_input(f); error != 0) return error;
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

// An input file: a regular file is read a window at a time from its first lines on, anything
// else (a pipe) whole at once.
int Units::open_input(File& f) {
  Descriptor d{::open(f.path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (d.fd < 0) return errno != 0 ? errno : EIO;
  struct stat st {};
  if (::fstat(d.fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  f.held = true;
  if (!S_ISREG(st.st_mode)) {
    Content content;
    if (const int error = read_all(d.fd, content); error != 0) return error;
    f.text = std::move(content.bytes);
    f.text_size = f.filled = content.size;
    f.at_end = true;
    return 0;
  }
  f.stamp_size = st.st_size;
  f.stamp_time = modified_ns(st);
  f.text = PaddedBuffer(WINDOW_BYTES);
  f.in_fd = d.fd;
  if (const int error = fill_window(f); error != 0) {
    f.in_fd = -1;
    return error > 0 ? error : EIO;
  }
  d.fd = -1;  // the unit keeps it
  return 0;
}

// Reads on behind the window's `filled` bytes; returns 0, the system's error number, or CHANGED.
// Every read is followed by a look at the file, so that no byte of another version is taken.
int Units::read_on(File& f) {
  const std::size_t room = f.text.room();
  char* const text = f.text.data();
  ssize_t n;
  do {
    n = ::pread(f.in_fd, text + f.filled, room - f.filled, static_cast<off_t>(f.read_to));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  struct stat st {};
  if (::fstat(f.in_fd, &st) != 0) return errno;
  if (st.st_size != f.stamp_size || modified_ns(st) != f.stamp_time) return CHANGED;
  if (n == 0) {
    f.at_end = true;
    return 0;
  }
  const void* const last_end = ::memrchr(text + f.filled, '\n', static_cast<std::size_t>(n));
  f.filled += static_cast<std::size_t>(n);
  f.read_to += n;
  if (last_end != nullptr) {
    f.text_size = static_cast<std::size_t>(static_cast<const char*>(last_end) - text) + 1;
  }
  return 0;
}

// Moves the incomplete line behind the window's whole lines to its front and reads on behind
// it until the window holds at least one whole line or all that is left of the file. Returns 0,
// the system's error number, or CHANGED when the file is no longer as it was opened.
int Units::fill_window(File& f) {
  char* text = f.text.data();
  const std::size_t kept = f.filled - f.text_size;
  std::memcpy(text + f.text_size, f.hidden, std::min(kept, PADDING));
  std::memmove(text, text + f.text_size, kept);
  f.filled = kept;
  f.at = 0;
  f.text_size = 0;
  while (f.text_size == 0) {
    if (f.at_end) {
      f.text_size = f.filled;  // a last line without a line end
      break;
    }
    if (f.filled == f.text.room()) {  // a line longer than the window
      PaddedBuffer larger(2 * f.filled);
      std::memcpy(larger.data(), f.text.data(), f.filled);
      f.text = std::move(larger);
    }
    if (const int error = read_on(f); error != 0) return error;
  }
  text = f.text.data();
  std::memcpy(f.hidden, text + f.text_size, std::min(f.filled - f.text_size, PADDING));
  f.text.pad_at(f.text_size);
  return 0;
}

bool Units::refill(File& f) {
  if (f.at_end && f.filled == f.text_size) return false;  // nothing left
  const int error = fill_window(f);
  if (error == CHANGED) {
    throw InputError(f.name + " line " + std::to_string(f.pos + 1) +
                     ": the file changed while it was read; it must stay as it is during the run");
  }
  if (error != 0) {
    throw InputError(f.name + " line " + std::to_string(f.pos + 1) +
                     ": the file could not be read: " + std::strerror(error));
  }
  return f.text_size > 0;
}

void Units::close_input(File& f) {
  if (f.in_fd >= 0) ::close(f.in_fd);
  f.in_fd = -1;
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
  close_input(f);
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
  if (f.in_fd >= 0) {  // the window starts again from the file's first lines
    f.read_to = 0;
    f.filled = 0;
    f.text_size = 0;
    f.at_end = false;
  }
  f.pos = 0;
  f.at = 0;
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
  if (f.held) {
    const auto line = next_held(f);
    return line ? std::optional<std::string>(*line) : std::nullopt;
  }
  if (f.pos >= f.lines.size()) return std::nullopt;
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
  if (f.held) return next_held(f);
  if (f.pos >= f.lines.size()) return std::nullopt;
  return std::string_view(f.lines[f.pos++]);
}

int Units::skip(int unit, int count) {
  File& f = file(unit);
  int done = 0;
  if (f.held) {
    while (done < count && (f.at < f.text_size || refill(f))) {
      const int skipped = skip_lines(f.text.data(), f.text_size, f.at, count - done);
      f.pos += static_cast<std::size_t>(skipped);
      done += skipped;
    }
    return done;
  }
  if (f.fd >= 0) {
    while (done < count && read_disk(f)) ++done;
    return done;
  }
  done = static_cast<int>(std::min(f.lines.size() - std::min(f.pos, f.lines.size()),
                                   static_cast<std::size_t>(std::max(count, 0))));
  f.pos += static_cast<std::size_t>(done);
  return done;
}

std::optional<std::string_view> Units::next_held(File& f) {
  if (f.at >= f.text_size && !refill(f)) return std::nullopt;
  return held_line(f);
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
    Content content;
    if (::lseek(f.fd, 0, SEEK_SET) != 0) throw WriteError(f.path, errno, "read");
    if (const int error = read_all(f.fd, content); error != 0) {
      throw WriteError(f.path, error, "read");
    }
    f.lines = split_lines(content.bytes.at(0), content.size);
  } else if (f.held && f.lines.empty()) {  // an "OLD" file stays
    if (f.in_fd < 0) {
      f.lines = split_lines(f.text.at(0), f.text_size);
    } else {
      Content content;
      const int error = ::lseek(f.in_fd, 0, SEEK_SET) != 0 ? errno : read_all(f.in_fd, content);
      if (error != 0) {
        throw InputError(f.name + ": the file could not be read: " + std::strerror(error));
      }
      f.lines = split_lines(content.bytes.at(0), content.size);
    }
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
    close_input(f);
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
