// Bruker UXD (text): a header of _KEY=value lines and ';' comments, then per range a _DRIVE
// line, the range's keys and one data section under a heading: _2THETACOUNTS or _2THETACPS
// (lines of 2-theta and a value) or _COUNTS or _CPS (values only, several per line possibly, at
// _START + i * _STEPSIZE). A key is looked up in its range first, then in the header.
#include <map>

#include "formats/readers.h"
#include "formats/scans.h"
#include "formats/text.h"

namespace granul {

namespace {

struct Key {
  std::string value;  // without quotes
  std::size_t line;
};
using Keys = std::map<std::string, Key>;  // by the name without '_', in capitals

struct Range {
  std::size_t line = 0;  // of its _DRIVE line; 0 for data with no _DRIVE line before them
  Keys keys;
  std::string heading;  // of its data section; empty before it
  std::size_t heading_line = 0;
  std::vector<std::pair<std::size_t, std::string_view>> data;  // line number, text
};

struct UxdFile {
  std::string name;
  Keys header;
  std::vector<Range> ranges;
};

std::string at_line(std::size_t line) { return "line " + std::to_string(line); }

std::string unquoted(std::string_view value) {
  value = trim(value);
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
    value = trim(value.substr(1, value.size() - 2));
  return std::string(value);
}

// A key given twice in one place is a damaged or mixed-up file, not a choice to make here.
void add_key(Keys& keys, const std::string& key, Key k, const std::string& file) {
  const auto [it, added] = keys.emplace(key, k);
  if (!added) {
    bad_input(
        file, at_line(k.line),
        "_" + key + " given a second time (first on line " + std::to_string(it->second.line) + ")");
  }
}

void open_data_section(UxdFile& f, std::string_view text, std::size_t line) {
  const std::string heading = upper(text);
  if (heading != "_2THETACOUNTS" && heading != "_2THETACPS" && heading != "_COUNTS" &&
      heading != "_CPS") {
    bad_input(f.name, at_line(line),
              granul::quoted(text) +
                  " is no data heading this reader knows (_2THETACOUNTS, _2THETACPS, _COUNTS, "
                  "_CPS) and no _KEY=value line");
  }
  if (f.ranges.empty()) f.ranges.emplace_back();
  Range& r = f.ranges.back();
  if (!r.heading.empty()) {
    const std::string range =
        r.line ? "the range from line " + std::to_string(r.line) : "the data before any _DRIVE";
    bad_input(f.name, at_line(line),
              "a second data section " + granul::quoted(text) + " in " + range +
                  " (its first on line " + std::to_string(r.heading_line) +
                  "; each range starts with a _DRIVE line)");
  }
  r.heading = heading;
  r.heading_line = line;
}

void add_key_line(UxdFile& f, std::string_view line, std::size_t number) {
  const std::size_t eq = line.find('=');
  const std::string key = upper(trim(line.substr(1, eq - 1)));
  const Key k{unquoted(line.substr(eq + 1)), number};
  if (key == "DRIVE") f.ranges.emplace_back().line = number;
  if (f.ranges.empty()) return add_key(f.header, key, k, f.name);
  Range& r = f.ranges.back();
  if (!r.heading.empty()) {
    bad_input(f.name, at_line(number),
              "_" + key + " after the data section of line " + std::to_string(r.heading_line) +
                  " (no _DRIVE line before it starts a new range)");
  }
  add_key(r.keys, key, k, f.name);
}

// The file's lines sorted into the header and its ranges; data lines are kept as text.
UxdFile parse(std::string_view bytes, const std::string& name) {
  UxdFile f{name, {}, {}};
  const auto lines = text_lines(bytes);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = trim(lines[n]);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '_') {
      if (line.find('=') == std::string_view::npos) {
        open_data_section(f, line, n + 1);
      } else {
        add_key_line(f, line, n + 1);
      }
    } else if (!f.ranges.empty() && !f.ranges.back().heading.empty()) {
      f.ranges.back().data.emplace_back(n + 1, line);
    } else {
      bad_input(name, at_line(n + 1),
                granul::quoted(line) +
                    " is neither a _KEY=value line nor a comment (;), and not under a data "
                    "heading");
    }
  }
  if (f.ranges.empty())
    bad_input(name, "", "no data section (_2THETACOUNTS, _2THETACPS, _COUNTS or _CPS)");
  for (const Range& r : f.ranges) {
    if (r.heading.empty())
      bad_input(name, at_line(r.line), "the range of this _DRIVE line holds no data section");
    if (r.data.empty())
      bad_input(name, at_line(r.heading_line), "no data under " + granul::quoted(r.heading));
  }
  return f;
}

// The key of the range, else of the header; empty values count as missing.
const Key* find_key(const UxdFile& f, const Range& r, const std::string& key) {
  for (const Keys* keys : {&r.keys, &f.header}) {
    const auto it = keys->find(key);
    if (it != keys->end() && !it->second.value.empty()) return &it->second;
  }
  return nullptr;
}

std::string key_text(const UxdFile& f, const Range& r, const std::string& key) {
  const Key* k = find_key(f, r, key);
  return k ? k->value : "";
}

// The number under the key; `missing` when there is none.
double key_number(const UxdFile& f, const Range& r, const std::string& key, double missing) {
  const Key* k = find_key(f, r, key);
  if (!k) return missing;
  const auto v = to_number(k->value);
  if (!v)
    bad_input(f.name, at_line(k->line) + ", _" + key,
              granul::quoted(k->value) + " is not a number");
  return *v;
}

// The number under a key the data need.
double needed_number(const UxdFile& f, const Range& r, const std::string& key) {
  if (!find_key(f, r, key)) {
    bad_input(f.name, at_line(r.heading_line),
              "no _" + key + " for the values under " + granul::quoted(r.heading));
  }
  return key_number(f, r, key, 0);
}

double value_of(std::string_view item, std::size_t line, std::size_t index, const char* field,
                const std::string& file) {
  const std::string where = at_line(line) + ", item " + std::to_string(index) + " (" + field + ")";
  const auto v = to_number(item);
  if (!v) bad_input(file, where, granul::quoted(item) + " is not a number");
  return *v;
}

// A count or a count rate: a number, and not below zero.
double count_of(std::string_view item, std::size_t line, std::size_t index, const char* field,
                const std::string& file) {
  const double v = value_of(item, line, index, field, file);
  if (v < 0) {
    bad_input(file, at_line(line) + ", item " + std::to_string(index) + " (" + field + ")",
              number_text(v) + " is below zero");
  }
  return v;
}

// _2THETACOUNTS and _2THETACPS: one 2-theta and one value per line.
void read_pairs(const UxdFile& f, const Range& r, const char* field, MeasuredPattern& p) {
  for (const auto& [line, text] : r.data) {
    const auto items = split_words(text);
    if (items.size() != 2) {
      bad_input(f.name, at_line(line),
                "expected 2-theta and a " + std::string(field) + ", found " +
                    std::to_string(items.size()) + " items");
    }
    const double tt = value_of(items[0], line, 1, "2-theta", f.name);
    if (!p.two_theta.empty() && tt <= p.two_theta.back()) {
      bad_input(f.name, at_line(line) + ", item 1 (2-theta)",
                number_text(tt) + " does not increase on the " + number_text(p.two_theta.back()) +
                    " before it");
    }
    p.two_theta.push_back(tt);
    p.y.push_back(count_of(items[1], line, 2, field, f.name));
  }
}

// _COUNTS and _CPS: values only, the i-th (from 0) at _START + i * _STEPSIZE.
void read_steps(const UxdFile& f, const Range& r, const char* field, MeasuredPattern& p) {
  const double start = needed_number(f, r, "START");
  const double step = needed_number(f, r, "STEPSIZE");
  if (!(step > 0)) {
    bad_input(f.name, at_line(find_key(f, r, "STEPSIZE")->line) + ", _STEPSIZE",
              number_text(step) + " is not above zero: 2-theta would not increase");
  }
  for (const auto& [line, text] : r.data) {
    const auto items = split_words(text);
    for (std::size_t i = 0; i < items.size(); ++i) {
      p.two_theta.push_back(start + static_cast<double>(p.y.size()) * step);
      p.y.push_back(count_of(items[i], line, i + 1, field, f.name));
    }
  }
}

// A _STEPCOUNT that disagrees with the data says the file was cut or mixed up.
void check_step_count(const UxdFile& f, const Range& r, const MeasuredPattern& p) {
  const double stated = key_number(f, r, "STEPCOUNT", -1);
  if (stated >= 0 && stated != static_cast<double>(p.y.size())) {
    bad_input(f.name, at_line(find_key(f, r, "STEPCOUNT")->line) + ", _STEPCOUNT",
              number_text(stated) + " steps, but the data section of line " +
                  std::to_string(r.heading_line) + " holds " + std::to_string(p.y.size()) +
                  " values");
  }
}

// Files write 0 for a line they do not use.
double wavelength(const UxdFile& f, const Range& r, const std::string& key) {
  const double v = key_number(f, r, key, 0);
  return v == 0 ? 0
                : checked_wavelength(v, f.name, at_line(find_key(f, r, key)->line) + ", _" + key);
}

void read_keys(const UxdFile& f, const Range& r, MeasuredPattern& p) {
  if (const Key* unit = find_key(f, r, "WL_UNIT"); unit && upper(unit->value) != "A") {
    bad_input(f.name, at_line(unit->line) + ", _WL_UNIT",
              granul::quoted(unit->value) + ": only wavelengths in angstrom ('A') are read");
  }
  p.ka1 = wavelength(f, r, "WL1");
  p.ka2 = wavelength(f, r, "WL2");
  if (p.ka2 > 0) p.ka2_ratio = key_number(f, r, "WLRATIO", 0);
  p.counting_time = key_number(f, r, "STEPTIME", 0);
  if (p.counting_time < 0) {
    bad_input(f.name, at_line(find_key(f, r, "STEPTIME")->line) + ", _STEPTIME",
              number_text(p.counting_time) + " s per step is below zero");
  }
  p.title = key_text(f, r, "SAMPLE");
  p.date = key_text(f, r, "DATEMEASURED");
}

// One range as a pattern of its own, with the header's keys and its own.
MeasuredPattern read_range(const UxdFile& f, const Range& r) {
  MeasuredPattern p;
  p.source = f.name;
  p.format = format_name(PatternFormat::BrukerUxd);
  p.counts = !r.heading.ends_with("CPS");
  const char* field = p.counts ? "count" : "count rate";
  if (r.heading.starts_with("_2THETA")) {
    read_pairs(f, r, field, p);
  } else {
    read_steps(f, r, field, p);
  }
  check_step_count(f, r, p);
  read_keys(f, r, p);
  if (!p.counts) {
    p.notes.push_back("the data are count rates (" + r.heading +
                      "), read as intensities: their weights are then Poisson on the given "
                      "scale, not on the counts");
  }
  return p;
}

}  // namespace

std::vector<MeasuredPattern> read_uxd_scans(std::string_view bytes, const std::string& name) {
  const UxdFile f = parse(bytes, name);
  std::vector<MeasuredPattern> scans;
  for (const Range& r : f.ranges) scans.push_back(read_range(f, r));
  return scans;
}

MeasuredPattern read_uxd(std::string_view bytes, const std::string& name) {
  return combined_scans(read_uxd_scans(bytes, name), 0, name);
}

}  // namespace granul
