// Reading the list of a batch and the checks made on it before anything runs.
#include "batch/batch_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "batch/folder_resolver.h"
#include "control/attach.h"
#include "platform/fixed_format.h"
#include "platform/thread_pool.h"

namespace granul {

namespace fs = std::filesystem;

namespace {

// Turns the text of a batch list into run requests: a line is cut into fields, its paths are
// resolved against the list's folder, and the request is checked. A line that cannot run is kept
// with its fault text, so one bad line does not hide the rest; a list that cannot be opened
// throws. shared_output_folders works on the finished records, because it compares resolved
// folders across lines.
std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Comma-separated fields; a field in double quotes may hold commas and doubled quotes.
std::vector<std::string> csv_fields(const std::string& line) {
  // Starting with one field makes n commas give n + 1 fields, so "a,b,,d" yields four with the
  // third empty.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // This test must come before the plain quote test, or a doubled quote would close the field.
    // "a ""b"", c" in quotes reads as one field: a "b", c.
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  for (std::string& f : fields) f = trimmed(f);
  return fields;
}

std::vector<std::string> blank_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string current;
  // The added blank ends the last field inside the loop. Runs of blanks make no empty field, so
  // this form cannot leave the instructions empty.
  for (const char c : line + ' ') {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!current.empty()) fields.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return fields;
}

std::string from_list_folder(const fs::path& folder, const std::string& path) {
  // An empty path stays empty; joined to the folder it would name the folder itself.
  if (path.empty() || fs::path(path).is_absolute()) return path;
  return (folder / path).lexically_normal().string();
}

std::string where(int number) { return "line " + std::to_string(number) + ": "; }

BatchLine make_line(int number, const std::vector<std::string>& f, const fs::path& folder,
                    bool force) {
  BatchLine b;
  b.number = number;
  if (f.size() < 3 || f.size() > 4) {
    b.fault = where(number) + "has " + std::to_string(f.size()) +
              " field(s); a line is \"reference, broadened, instructions[, output folder]\"";
    return b;
  }
  RunRequest& r = b.request;
  r.reference = from_list_folder(folder, f[0]);
  r.broadened = from_list_folder(folder, f[1]);
  r.instructions = from_list_folder(folder, f[2]);
  r.force = force;
  drop_extensions(r);
  const std::string base = split_named_path(r.reference).name +
                           split_named_path(r.broadened).name;  // the outputs' base name
  r.output_dir = from_list_folder(folder, f.size() == 4 && !f[3].empty() ? f[3] : base);
  return b;
}

// The checks of the inputs and outputs of every line that has its fields right. They look up
// some files each, which for a long list is most of the time before the first run starts: they
// are shared out on the process's pool, each line's fault set by one task.
void check_lines(std::vector<BatchLine>& lines) {
  ThreadPool& pool = process_pool();
  pool.run(static_cast<int>(lines.size()), pool.width(), [&lines](int i) {
    BatchLine& b = lines[static_cast<std::size_t>(i)];
    if (!b.fault.empty()) return;
    // The fault quotes the line's own fields: their bytes shown as every input error shows them.
    if (const std::string fault = check_request(b.request); !fault.empty())
      b.fault = where(b.number) + shown(fault);
  });
}

std::string lowered(std::string s) {
  // tolower is undefined for negative values, hence the unsigned char.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

std::vector<std::string> list_fields(const std::string& line) {
  const std::string t = trimmed(line);
  if (t.empty() || t[0] == '#') return {};
  // One comma anywhere makes the line CSV, and blanks then belong to the names: "my
  // ref.idl,b.idl,run.gin" has three fields.
  std::vector<std::string> f = t.find(',') != std::string::npos ? csv_fields(t) : blank_fields(t);
  if (!f.empty() && lowered(f[0]) == "reference") return {};  // a heading line
  return f;
}

std::vector<BatchLine> read_batch_list(const std::string& path, bool force) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + " cannot be read");
  const fs::path folder = fs::path(path).parent_path();
  std::vector<BatchLine> lines;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const std::vector<std::string> f = list_fields(line);
    if (!f.empty()) lines.push_back(make_line(number, f, folder, force));
  }
  check_lines(lines);
  return lines;
}

std::string shared_output_folders(const std::vector<BatchLine>& lines) {
  std::map<std::string, int> first_line;
  std::string message;
  FolderResolver resolver;
  for (const BatchLine& b : lines) {
    if (b.request.output_dir.empty()) continue;  // a line refused before it had a folder
    std::string key = resolver.resolved(b.request.output_dir).string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    const auto [it, fresh] = first_line.emplace(key, b.number);
    if (fresh) continue;
    if (!message.empty()) message += "; ";
    message += "lines " + std::to_string(it->second) + " and " + std::to_string(b.number) +
               " would both write the output folder " + key;
  }
  return message;
}

}  // namespace granul
