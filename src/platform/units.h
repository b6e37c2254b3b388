// Sequential text files opened by unit number: open modes, rewind, end-of-file mark,
// close with keep or delete. An output file is a real file on disk from the moment it is
// opened; its lines go through a buffer that reaches the disk at every flush (and whenever it
// fills), always as whole lines. An input file opened "OLD" is read through a window of whole
// lines that moves on as they are read, and must stay as it is while it is read.
#pragma once

#include <bit>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/padded_buffer.h"
#include "platform/simd/line_ends.h"

namespace granul {

enum class OpenMode { Old, New, Unknown };  // "OLD", "NEW", "UNKNOWN"

// The line that starts at `at` of a held file's content, without its "\n" and a "\r" before
// it; `at` moves to the next line. A last line without "\n" still counts.
inline std::string_view held_line_at(PaddedBytes text, std::size_t size, std::size_t& at) {
  const std::size_t start = at;
  std::size_t stop = simd::line_end(text, size, start);
  at = stop < size ? stop + 1 : stop;
  if (stop > start && text[stop - 1] == '\r') --stop;
  return std::string_view(text.data() + start, stop - start);
}

class Units {
 public:
  Units() = default;
  Units(const Units&) = delete;
  Units& operator=(const Units&) = delete;
  ~Units();  // flushes and closes every open unit, keeping the files

  // Opens `path` (trailing blanks of the name ignored) as `unit`; returns 0 or the system's
  // error number (ENOENT for an "OLD" file that is missing, EEXIST for a "NEW" file that
  // exists, EISDIR for a folder). "NEW" and "UNKNOWN" create the file on disk at once; an
  // existing "UNKNOWN" file is reused from its start (its old lines go when the first line
  // written reaches the disk).
  int open(int unit, const std::string& path, OpenMode mode);
  // A unit whose lines live only in memory (tests, replicas): `lines` is its content, read
  // from the start.
  void open_memory(int unit, const std::string& name, std::vector<std::string> lines = {});

  // Where the files lie on disk: a unit's own folder, else the folder of the run; empty (the
  // start) is the working directory. Names stay as opened; only the path they lead to changes.
  void set_folder(std::string folder) { folder_ = std::move(folder); }
  void set_unit_folder(int unit, std::string folder) { unit_folders_[unit] = std::move(folder); }
  const std::string& folder() const { return folder_; }

  bool is_open(int unit) const;
  void close(int unit, bool keep = true);
  void rewind(int unit);
  void endfile(int unit);  // the file ends at the current position
  // The next line, or nothing at the end of the file.
  std::optional<std::string> read(int unit);
  // The same line without a copy where it is held in memory (an "OLD" file, a memory unit):
  // valid until the unit is next read, written or closed.
  std::optional<std::string_view> read_view(int unit);
  // Hands each of up to `count` next lines to `take` as read_view would read them, and returns
  // how many there were. A file held in memory is read in place, without a look-up per line;
  // the position moves line by line, so it is right when `take` throws. `take` must not close,
  // rewind or write the unit.
  template <class Take>
  int read_each(int unit, int count, Take&& take);
  // The same, where a file held in memory first offers each line to `quick(p, bytes)` and then
  // to `learn(p, bytes)` as the padded bytes from its start (zeros past the whole lines of the
  // window): each returns true when it took the line itself, with `bytes` those of
  // the line and its line end, and else `take` is given the line. `quick` must be cheap and
  // call nothing; neither may throw.
  template <class Quick, class Learn, class Take>
  int read_each(int unit, int count, Quick&& quick, Learn&& learn, Take&& take);
  // Passes over up to `count` lines as reads would; returns how many there were.
  int skip(int unit, int count);
  // Writes one line at the current position; it becomes the last line of the file.
  void write(int unit, const std::string& line);
  int line_number(int unit) const;  // number of the line last read or written, from 1
  const std::string& name(int unit) const;
  // The current content (an output file is flushed and read back from disk).
  const std::vector<std::string>& lines(int unit) const;

  // Failures to write throw WriteError naming the file and the system's reason; the file then
  // holds every whole line that reached it before.
  void flush(int unit);
  void flush_all();
  void close_all();  // flush and close every unit, keeping the files

 private:
  struct File {
    std::string name;
    std::string path;  // empty for a memory unit
    int fd = -1;       // an output file on disk; -1 for memory units and "OLD" files
    // "OLD" files: a window of whole lines, `text_size` bytes followed by PADDING zeros, read
    // line by line from the byte `at`. The window holds `filled` bytes read from the file, the
    // start of a line not yet complete behind the whole lines (its first bytes kept in
    // `hidden` while the zeros stand over them); the file's next byte is at `read_to`. `lines`
    // is made only when asked for.
    bool held = false;
    int in_fd = -1;
    PaddedBuffer text;
    std::size_t text_size = 0;
    std::size_t at = 0;
    std::size_t filled = 0;
    long long read_to = 0;
    bool at_end = false;  // the file's end is read: the window holds all that is left
    char hidden[PADDING] = {};
    long long stamp_size = 0;  // the file as opened, to tell one changed while it is read
    long long stamp_time = 0;
    // Memory units: the lines. Both: the position among them.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    // Output files: the byte offset of the position, the lines written but not yet on disk
    // (they end at `offset`), whether the file must end there, and a read-ahead buffer.
    long long offset = 0;
    int line = 0;
    std::string pending;
    bool cut = false;
    long long size = 0;    // bytes on disk as far as this unit knows
    bool unended = false;  // the line just read was the last one and had no line end
    std::string ahead;
    long long ahead_at = 0;
    std::string view;  // the line read_view handed out of an output file
  };
  File& file(int unit);
  const File& file(int unit) const;
  File& lookup(int unit) const;
  static void sync(File& f);
  static void close_descriptor(File& f);
  static std::optional<std::string> read_disk(File& f);
  static std::optional<std::string_view> next_held(File& f);
  // Moves the window on to the next whole lines; false at the end of the file. Throws
  // InputError when the file cannot be read or has changed since it was opened.
  static bool refill(File& f);
  static int open_input(File& f);
  static int fill_window(File& f);
  static int read_on(File& f);
  static void close_input(File& f);
  // The next line of a held file not at its end.
  static std::string_view held_line(File& f) {
    ++f.pos;
    return held_line_at(f.text.at(0), f.text_size, f.at);
  }

  std::string path_of(int unit, const std::string& name) const;

  // Mutable because a flush, which changes no content, serves the const lines().
  mutable std::map<int, File> files_;
  // The unit looked up last, found again without a search (a reader asks for one line at a
  // time); cleared whenever a unit is closed.
  mutable int last_unit_ = 0;
  mutable File* last_file_ = nullptr;
  std::string folder_;
  std::map<int, std::string> unit_folders_;
};

template <class Take>
int Units::read_each(int unit, int count, Take&& take) {
  int done = 0;
  if (File& f = file(unit); f.held) {
    for (; done < count && (f.at < f.text_size || refill(f)); ++done) take(held_line(f));
    return done;
  }
  for (; done < count; ++done) {
    const std::optional<std::string_view> line = read_view(unit);
    if (!line) break;
    take(*line);
  }
  return done;
}

template <class Quick, class Learn, class Take>
int Units::read_each(int unit, int count, Quick&& quick, Learn&& learn, Take&& take) {
  File& f = file(unit);
  if (!f.held) return read_each(unit, count, take);
  const std::size_t first = f.pos;
  int done = 0;
  while (done < count && (f.at < f.text_size || refill(f))) {
    // The position kept in registers while `quick` takes the lines of the window, and in the
    // file for `take`; every line read moves it one line on.
    const char* const text = f.text.data();
    const char* const end = text + f.text_size;
    const char* at = text + f.at;
    while (done < count && at < end) {
      std::size_t bytes = 0;
      // The lines `quick` takes, in a loop of their own: free of calls, it keeps its registers.
      while (quick(PaddedBytes(at), bytes)) {
        at += bytes;
        if (++done == count || at >= end) break;
      }
      if (done == count || at >= end) break;
      if (learn(PaddedBytes(at), bytes)) {
        at += bytes;
      } else {
        f.at = static_cast<std::size_t>(at - text);
        f.pos = first + static_cast<std::size_t>(done);
        take(held_line(f));
        at = text + f.at;
      }
      ++done;
    }
    f.at = static_cast<std::size_t>(at - text);
    f.pos = first + static_cast<std::size_t>(done);
  }
  return done;
}

}  // namespace granul
