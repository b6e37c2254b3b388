// A file written whole in one go (results, exports), without a buffer of its own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace granul {

// Writes all of `bytes` at offset `at` of an open file, again after an interruption; returns 0
// or the system's error number (ENOSPC for a write that makes no progress), `done` the bytes
// written.
int write_at(int fd, std::string_view bytes, long long at, std::size_t& done);

// Makes `text` the whole content of `path`, creating the file when it is missing; returns 0 or
// the system's error number. An existing file is written over in place and then cut to the new
// length: emptying it first would free its pages only to take new ones, and makes the file
// system write the file out when it is closed. When a write fails the file holds the bytes
// that reached it and nothing of its old content behind them.
int write_whole_file(const std::string& path, std::string_view text);

// Several output files written so that none is ever seen half written: each under a temporary
// name in its own folder, renamed into place only once every one of them is whole.
struct OutputFile {
  std::filesystem::path path;
  std::string text;
};

// The same with text held elsewhere, which is not copied.
struct OutputView {
  std::filesystem::path path;
  std::string_view text;
};

// Throws WriteError naming the file that could not be written; the temporary files are removed
// and the files already in place left as they were. A temporary name is unforeseeable and made
// afresh, and the rename replaces a link in the file's place instead of writing through it.
void write_whole_files(const std::vector<OutputView>& files);
void write_whole_files(const std::vector<OutputFile>& files);

// The lines as the text of a file, each followed by its line end.
std::string lines_text(const std::vector<std::string>& lines);

}  // namespace granul
