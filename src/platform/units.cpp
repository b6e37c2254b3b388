// Sequential text files opened by unit number, held in memory while open and written back to
// the file itself (never through a renamed copy) at every flush and close.
#include "platform/units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>

namespace granul {

namespace {

std::string trimmed(const std::string& name) {
  const std::size_t end = name.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " " + path + ": " + std::generic_category().message(error));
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

// Splits at "\n"; a "\r" before a line end is dropped, a last line without "\n" still counts.
std::vector<std::string> split_lines(const std::string& content) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1);
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::size_t stop = end;
    if (stop > start && content[stop - 1] == '\r') --stop;
    lines.emplace_back(content, start, stop - start);
    start = end + 1;
  }
  return lines;
}

void write_at(int fd, const std::string& bytes, std::size_t offset, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", path, errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

Units::~Units() {
  for (auto& [unit, f] : files_) {
    try {
      sync(f);
    } catch (const std::exception&) {
      // A destructor must not throw; a file that cannot be written stays as it last stood.
    }
  }
}

int Units::open(int unit, const std::string& path, OpenMode mode) {
  if (is_open(unit)) close(unit);
  File f;
  f.name = trimmed(path);
  f.path = path_of(unit, f.name);
  const int flags = mode == OpenMode::Old   ? O_RDONLY
                    : mode == OpenMode::New ? O_RDWR | O_CREAT | O_EXCL
                                            : O_RDWR | O_CREAT;
  Descriptor d{::open(f.path.c_str(), flags | O_CLOEXEC, 0666)};
  if (d.fd < 0) return errno != 0 ? errno : EIO;
  std::string content;
  if (const int error = read_all(d.fd, content); error != 0) return error;
  f.lines = split_lines(content);
  // A file whose bytes are exactly its lines with "\n" can be extended in place; any other
  // ("\r\n" ends, no end on the last line) is written anew from its start at the first flush.
  if (content.empty() || (content.back() == '\n' && content.find("\r\n") == std::string::npos)) {
    f.synced = f.lines.size();
    f.synced_bytes = content.size();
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

std::string Units::path_of(int unit, const std::string& name) const {
  const auto own = unit_folders_.find(unit);
  const std::string& folder = own != unit_folders_.end() ? own->second : folder_;
  if (folder.empty() || name.empty() || name[0] == '/') return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool Units::is_open(int unit) const { return files_.count(unit) != 0; }

void Units::close(int unit, bool keep) {
  File& f = file(unit);
  if (keep) {
    sync(f);
  } else if (!f.path.empty() && ::unlink(f.path.c_str()) != 0 && errno != ENOENT) {
    fail("cannot delete", f.path, errno);
  }
  files_.erase(unit);
}

void Units::rewind(int unit) { file(unit).pos = 0; }

void Units::endfile(int unit) {
  File& f = file(unit);
  if (f.pos < f.lines.size()) {
    changed_from(f, f.pos);
    f.lines.resize(f.pos);
  }
}

std::optional<std::string> Units::read(int unit) {
  File& f = file(unit);
  if (f.pos >= f.lines.size()) return std::nullopt;
  return f.lines[f.pos++];
}

std::optional<std::string_view> Units::read_view(int unit) {
  File& f = file(unit);
  if (f.pos >= f.lines.size()) return std::nullopt;
  return std::string_view(f.lines[f.pos++]);
}

void Units::write(int unit, const std::string& line) {
  File& f = file(unit);
  changed_from(f, f.pos);
  f.lines.resize(f.pos);
  f.lines.push_back(line);
  ++f.pos;
}

int Units::line_number(int unit) const { return static_cast<int>(file(unit).pos); }

const std::string& Units::name(int unit) const { return file(unit).name; }

const std::vector<std::string>& Units::lines(int unit) const { return file(unit).lines; }

void Units::flush(int unit) { sync(file(unit)); }

void Units::flush_all() {
  for (auto& [unit, f] : files_) sync(f);
}

// Every unit is closed even when one cannot be written; the first such error is passed on.
void Units::close_all() {
  std::exception_ptr first;
  for (auto& [unit, f] : files_) {
    try {
      sync(f);
    } catch (const std::exception&) {
      if (!first) first = std::current_exception();
    }
  }
  files_.clear();
  if (first) std::rethrow_exception(first);
}

Units::File& Units::file(int unit) {
  auto it = files_.find(unit);
  if (it == files_.end()) throw std::logic_error("unit " + std::to_string(unit) + " is not open");
  return it->second;
}

const Units::File& Units::file(int unit) const {
  auto it = files_.find(unit);
  if (it == files_.end()) throw std::logic_error("unit " + std::to_string(unit) + " is not open");
  return it->second;
}

// Lines from `line` (zero-based) on are about to change: the disk copy agrees only before it.
void Units::changed_from(File& f, std::size_t line) {
  f.dirty = true;
  if (line >= f.synced) return;
  f.synced_bytes = 0;
  for (std::size_t i = 0; i < line; ++i) f.synced_bytes += f.lines[i].size() + 1;
  f.synced = line;
}

// Writes the lines after the agreed prefix in place and cuts the file after them.
void Units::sync(File& f) {
  if (f.path.empty() || !f.dirty) return;  // an input file read only is never rewritten
  std::string tail;
  for (std::size_t i = f.synced; i < f.lines.size(); ++i) tail += f.lines[i] + '\n';
  Descriptor d{::open(f.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666)};
  if (d.fd < 0) fail("cannot open", f.path, errno);
  write_at(d.fd, tail, f.synced_bytes, f.path);
  const std::size_t end = f.synced_bytes + tail.size();
  if (::ftruncate(d.fd, static_cast<off_t>(end)) != 0) fail("cannot truncate", f.path, errno);
  if (::close(d.fd) != 0) {
    d.fd = -1;
    fail("cannot write", f.path, errno);
  }
  d.fd = -1;
  f.synced = f.lines.size();
  f.synced_bytes = end;
  f.dirty = false;
}

}  // namespace granul
