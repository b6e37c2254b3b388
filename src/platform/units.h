// Sequential text files opened by unit number: open modes, rewind, end-of-file mark,
// close with keep or delete. A file's lines are held in memory while it is open and written
// to disk at every flush and close, so a stop leaves each file as it stands.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace granul {

enum class OpenMode { Old, New, Unknown };  // "OLD", "NEW", "UNKNOWN"

class Units {
 public:
  Units() = default;
  Units(const Units&) = delete;
  Units& operator=(const Units&) = delete;
  ~Units();  // flushes and closes every open unit, keeping the files

  // Opens `path` (trailing blanks of the name ignored) as `unit`; returns 0 or the system's
  // error number (ENOENT for an "OLD" file that is missing, EEXIST for a "NEW" file that
  // exists). "NEW" and "UNKNOWN" create the file on disk at once; an existing "UNKNOWN" file
  // is reused from its start (its old lines go when the first line is written).
  int open(int unit, const std::string& path, OpenMode mode);
  // A unit whose lines live only in memory (tests): `lines` is its content, read from the start.
  void open_memory(int unit, const std::string& name, std::vector<std::string> lines = {});

  // Where the files lie on disk: a unit's own folder, else the folder of the run; empty (the
  // start) is the working directory. Names stay as opened; only the path they lead to changes.
  void set_folder(std::string folder) { folder_ = std::move(folder); }
  void set_unit_folder(int unit, std::string folder) { unit_folders_[unit] = std::move(folder); }

  bool is_open(int unit) const;
  void close(int unit, bool keep = true);
  void rewind(int unit);
  void endfile(int unit);  // the file ends at the current position
  // The next line, or nothing at the end of the file.
  std::optional<std::string> read(int unit);
  // The same line in place, without a copy: valid until the unit is next written or closed.
  std::optional<std::string_view> read_view(int unit);
  // Writes one line at the current position; it becomes the last line of the file.
  void write(int unit, const std::string& line);
  int line_number(int unit) const;  // number of the line last read or written, from 1
  const std::string& name(int unit) const;
  const std::vector<std::string>& lines(int unit) const;  // the current content

  void flush(int unit);
  void flush_all();
  void close_all();  // flush and close every unit, keeping the files

 private:
  struct File {
    std::string name;
    std::string path;  // empty for a memory unit
    std::vector<std::string> lines;
    std::size_t pos = 0;
    bool dirty = false;
    // The first `synced` lines stand on disk unchanged, each ended by "\n", and fill its first
    // `synced_bytes` bytes; a flush writes only what follows them.
    std::size_t synced = 0;
    std::size_t synced_bytes = 0;
  };
  File& file(int unit);
  const File& file(int unit) const;
  void sync(File& f);
  void changed_from(File& f, std::size_t line);

  std::string path_of(int unit, const std::string& name) const;

  std::map<int, File> files_;
  std::string folder_;
  std::map<int, std::string> unit_folders_;
};

}  // namespace granul
