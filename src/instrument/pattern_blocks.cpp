// The block reader for pattern files given to granul import --instrument.
#include "instrument/pattern_blocks.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/text.h"
#include "pattern/scan_header.h"
#include "platform/errors.h"

namespace granul {

namespace {

// Reads a pattern file into memory as lines and walks it block by block, each header giving the
// number of count lines after it. The index of the current header carries the walk, and messages
// add one to it because people count lines from 1. The first bad block ends the reading with an
// InputError, so a caller never gets part of a file.
[[noreturn]] void refuse(const std::string& path, std::size_t line, const std::string& what) {
  throw InputError(path + " line " + std::to_string(line) + ": " + what);
}

std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  std::vector<std::string> lines;
  // The pieces are views into text, so they are copied into strings before it goes out of scope.
  for (std::string_view l : text_lines(text)) lines.emplace_back(l);
  return lines;
}

}  // namespace

bool is_pattern_file(const std::string& path) {
  return upper(std::filesystem::path(path).extension().string()) == ".IDL";
}

PatternFileBlocks read_pattern_blocks(const std::string& path) {
  const std::vector<std::string> lines = file_lines(path);
  if (lines.empty()) throw InputError(path + ": the file is empty");
  PatternFileBlocks f;
  // Padding to 72 columns keeps substr(53, 19) from throwing on a short title line.
  const std::string first = pad(lines[0], 72);
  f.title = first.substr(0, 53);
  f.date = first.substr(53, 19);
  std::string caption = lines[0];
  std::size_t at = 1;  // the header of the first block follows the title record
  while (at < lines.size()) {
    const ScanHeader h = read_scan_header(lines[at], path, static_cast<int>(at + 1));
    if (h.n < 2)
      refuse(path, at + 1, "a block needs at least two points, found " + std::to_string(h.n));
    if (!(h.DELTT > 0) || !(h.WAVLEN > 0))
      refuse(path, at + 1, "the step and the wavelength must be above zero");
    // The last count sits at index at + n. With the header at 1 and 3 points the counts fill 2 to
    // 4, so at least 5 lines are needed.
    if (at + static_cast<std::size_t>(h.n) >= lines.size())
      refuse(path, at + 1,
             "the block claims " + std::to_string(h.n) + " points, the file ends first");
    PatternBlock b{{h.h, h.k, h.l}, caption, h.TPEAK, h.TTBEG, h.DELTT, h.WAVLEN, {}};
    for (int i = 1; i <= h.n; ++i)
      b.counts.push_back(read_count(lines[at + i], path, static_cast<int>(at + i + 1)));
    f.blocks.push_back(std::move(b));
    at += static_cast<std::size_t>(h.n) + 1;
    if (at < lines.size()) caption = lines[at];
    at += 1;  // the next block's lead-in line, or the file's last line
  }
  return f;
}

}  // namespace granul
