// Powder CIF: the data blocks of a CIF, parsed by gemmi, and from the measured one (or the block
// named) its 2-theta column or range, its counts or intensities, their uncertainties or
// least-squares weights, the counting time and the wavelengths, given as numbers or named by
// the radiation type.
#include <algorithm>
#include <cmath>
#include <gemmi/cif.hpp>
#include <gemmi/numb.hpp>
#include <map>

#include "formats/readers.h"
#include "formats/text.h"
#include "formats/wavelengths.h"

namespace granul {

namespace {

namespace cif = gemmi::cif;
namespace pegtl = tao::pegtl;

// gemmi's document with the line of every loop value, which gemmi does not keep, so that a bad
// number can be named by its line.
struct LinedDocument : cif::Document {
  std::vector<std::vector<std::size_t>> loop_lines;  // per loop, in the order of the file
  std::vector<std::size_t> block_lines;              // per data block, the line of its heading
};

template <typename Rule>
struct LinedAction : cif::Action<Rule> {};

template <>
struct LinedAction<cif::rules::datablockname> {
  template <typename Input>
  static void apply(const Input& in, LinedDocument& out) {
    cif::Action<cif::rules::datablockname>::apply(in, out);
    out.block_lines.push_back(in.iterator().line);
  }
};

template <>
struct LinedAction<cif::rules::str_loop> {
  template <typename Input>
  static void apply(const Input& in, LinedDocument& out) {
    cif::Action<cif::rules::str_loop>::apply(in, out);
    out.loop_lines.emplace_back();
  }
};

template <>
struct LinedAction<cif::rules::loop_value> {
  template <typename Input>
  static void apply(const Input& in, LinedDocument& out) {
    cif::Action<cif::rules::loop_value>::apply(in, out);
    out.loop_lines.back().push_back(in.iterator().line);
  }
};

template <>
struct LinedAction<cif::rules::loop> {
  template <typename Input>
  static void apply(const Input& in, LinedDocument& out) {
    const cif::Loop& loop = out.items_->back().loop;
    if (loop.values.size() % loop.tags.size() != 0) {
      throw pegtl::parse_error("the loop holds " + std::to_string(loop.values.size()) +
                                   " values, not a whole number of rows of " +
                                   std::to_string(loop.tags.size()),
                               in);
    }
  }
};

struct Parsed {
  LinedDocument doc;
  std::map<const cif::Loop*, const std::vector<std::size_t>*> lines;
};

// gemmi's checks after the parse say ":LINE in data_NAME: WHAT" (the source is left empty).
[[noreturn]] void refuse_checked(std::string_view m, const std::string& name) {
  if (!m.empty() && m.front() == ':') m.remove_prefix(1);
  const std::size_t digits = std::min(m.find_first_not_of("0123456789"), m.size());
  std::string where = digits > 0 ? "line " + std::string(m.substr(0, digits)) : "";
  m.remove_prefix(digits);
  const std::size_t colon = m.find(": ");
  if (m.substr(0, 4) == " in " && colon != std::string_view::npos) {
    where += " (" + std::string(m.substr(4, colon - 4)) + ")";
    m.remove_prefix(colon + 2);
  } else if (m.substr(0, 2) == ": ") {
    m.remove_prefix(2);
  }
  bad_input(name, where, std::string(m));
}

void pair_loops_with_lines(Parsed& p) {
  std::size_t next = 0;
  for (const cif::Block& b : p.doc.blocks) {
    for (const cif::Item& i : b.items) {
      if (i.type == cif::ItemType::Loop) p.lines[&i.loop] = &p.doc.loop_lines.at(next++);
      // loops inside save_ frames are counted too, though not read
      if (i.type == cif::ItemType::Frame) {
        for (const cif::Item& f : i.frame.items)
          if (f.type == cif::ItemType::Loop) ++next;
      }
    }
  }
}

// Block names are case-insensitive, as tags are: two of one name would make --block ambiguous
// and the choice of the measured block a matter of order.
void refuse_repeated_blocks(const LinedDocument& doc, const std::string& name) {
  std::map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < doc.blocks.size() && i < doc.block_lines.size(); ++i) {
    const auto [at, fresh] = first.emplace(lower(doc.blocks[i].name), doc.block_lines[i]);
    if (!fresh) {
      bad_input(name, "line " + std::to_string(doc.block_lines[i]),
                "a second data block data_" + doc.blocks[i].name + " (the first is on line " +
                    std::to_string(at->second) + ")");
    }
  }
}

void parse(std::string_view bytes, const std::string& name, Parsed& out) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);  // a byte-order mark
  try {
    pegtl::memory_input<> in(bytes.data(), bytes.size(), "");
    pegtl::parse<cif::rules::file, LinedAction, cif::Errors>(in, out.doc);
    cif::check_for_missing_values(out.doc);
    refuse_repeated_blocks(out.doc, name);  // before gemmi's check, which names no line
    cif::check_for_duplicates(out.doc);
  } catch (const InputError&) {
    throw;
  } catch (const pegtl::parse_error& e) {
    const auto& at = e.positions();
    bad_input(name, at.empty() ? "" : "line " + std::to_string(at.front().line),
              std::string(e.message()));
  } catch (const std::runtime_error& e) {
    refuse_checked(e.what(), name);
  }
  pair_loops_with_lines(out);
}

// One value with its line, for messages.
struct Value {
  const std::string* raw = nullptr;
  std::size_t line = 0;
  std::string text() const { return cif::as_string(*raw); }
};

// A CIF number, with its standard uncertainty in parentheses: "123.4(5)" is 123.4 +- 0.5.
struct CifNumber {
  double value = 0, su = -1;  // su < 0: none given
};

// The uncertainty of "123.4(5)" in the units of the last digit; -1 for none, NaN for a fault.
double su_of(const std::string& text) {
  const std::size_t open = text.find('(');
  if (open == std::string::npos) return -1;
  const std::string digits = text.substr(open + 1, text.size() - open - 2);
  if (text.back() != ')' || digits.empty() ||
      digits.find_first_not_of("0123456789") != std::string::npos ||
      text.find_first_of("eE") < open) {  // an su after an exponent: not read
    return NAN;
  }
  const std::size_t point = text.find('.');
  const int decimals = point < open ? static_cast<int>(open - point - 1) : 0;
  return std::stod(digits) * std::pow(10.0, -decimals);
}

CifNumber need_number(const Value& v, const std::string& tag, const std::string& name) {
  const std::string text = v.text();
  CifNumber n{cif::as_number(text), su_of(text)};
  if (!std::isfinite(n.value) || std::isnan(n.su)) {
    bad_input(name, "line " + std::to_string(v.line) + " (" + upper(tag) + ")",
              granul::quoted(text) + " is not a number");
  }
  return n;
}

const char* const X_TAGS[] = {"_pd_meas_2theta_scan", "_pd_proc_2theta_corrected",
                              "_pd_meas_angle_2theta"};
const char* const Y_TAGS[] = {"_pd_meas_counts_total", "_pd_meas_intensity_total",
                              "_pd_proc_intensity_total"};

// The loop holding the intensities, with its intensity tag.
const cif::Loop* data_loop(const cif::Block& b, std::string* y_tag) {
  for (const cif::Item& i : b.items) {
    if (i.type != cif::ItemType::Loop) continue;
    for (const char* tag : Y_TAGS) {
      if (i.loop.find_tag_lc(tag) >= 0) {
        *y_tag = tag;
        return &i.loop;
      }
    }
  }
  return nullptr;
}

// The measured block: measured intensities, else a name that says so, else the first not named
// as calculated.
int measured_score(const cif::Block& b) {
  std::string tag;
  data_loop(b, &tag);
  const std::string n = gemmi::to_lower(b.name);
  return (tag.rfind("_pd_meas", 0) == 0 ? 4 : 0) + (n.find("meas") != std::string::npos ? 2 : 0) +
         (n.find("calc") == std::string::npos ? 1 : 0);
}

const cif::Block& choose_block(const cif::Document& doc, const std::string& wanted,
                               const std::string& name, MeasuredPattern& p) {
  std::string tag;
  std::vector<const cif::Block*> candidates;
  for (const cif::Block& b : doc.blocks) {
    if (data_loop(b, &tag)) candidates.push_back(&b);
  }
  if (!wanted.empty()) {
    std::string w = gemmi::to_lower(wanted);
    if (w.rfind("data_", 0) == 0) w = w.substr(5);
    for (const cif::Block* b : candidates) {
      if (gemmi::iequal(b->name, w)) return *b;
    }
    bad_input(name, "", "no data block data_" + wanted + " with a powder pattern");
  }
  if (candidates.empty()) {
    bad_input(name, "",
              "no data block holds a powder pattern (a loop of _pd_meas_counts_total, "
              "_pd_meas_intensity_total or _pd_proc_intensity_total)");
  }
  const cif::Block* chosen = candidates.front();
  for (const cif::Block* b : candidates) {
    if (measured_score(*b) > measured_score(*chosen)) chosen = b;
  }
  if (candidates.size() > 1) {
    p.notes.push_back("read the measured data block data_" + chosen->name + " of " +
                      std::to_string(candidates.size()) + " (--block names another)");
  }
  return *chosen;
}

// An item of the block, else of any block (a pdCIF spreads one measurement over several).
std::optional<Value> item(const cif::Document& doc, const cif::Block& first,
                          const std::string& tag) {
  if (const cif::Item* i = first.find_pair_item(tag))
    return Value{&i->pair[1], static_cast<std::size_t>(i->line_number)};
  for (const cif::Block& b : doc.blocks) {
    if (const cif::Item* i = b.find_pair_item(tag))
      return Value{&i->pair[1], static_cast<std::size_t>(i->line_number)};
  }
  return std::nullopt;
}

// The value of a loop cell, with its line.
Value cell(const Parsed& parsed, const cif::Loop& l, std::size_t row, int column) {
  const std::size_t k = row * l.width() + static_cast<std::size_t>(column);
  return {&l.values[k], parsed.lines.at(&l)->at(k)};
}

double wavelength_at(const Value& v, const std::string& name) {
  return checked_wavelength(need_number(v, "_diffrn_radiation_wavelength", name).value, name,
                            "line " + std::to_string(v.line));
}

// A loop of wavelengths: Ka1 and Ka2 with their weights, whose ratio is the Ka2/Ka1 ratio.
bool read_wavelength_loop(const Parsed& parsed, MeasuredPattern& p) {
  for (const cif::Block& b : parsed.doc.blocks) {
    for (const cif::Item& i : b.items) {
      if (i.type != cif::ItemType::Loop) continue;
      const cif::Loop& l = i.loop;
      const int w = l.find_tag_lc("_diffrn_radiation_wavelength");
      if (w < 0) continue;
      const int wt = l.find_tag_lc("_diffrn_radiation_wavelength_wt");
      p.ka1 = wavelength_at(cell(parsed, l, 0, w), p.source);
      if (l.length() > 1) {
        p.ka2 = wavelength_at(cell(parsed, l, 1, w), p.source);
        if (wt >= 0) {
          const char* tag = "_diffrn_radiation_wavelength_wt";
          const double w1 = need_number(cell(parsed, l, 0, wt), tag, p.source).value;
          const double w2 = need_number(cell(parsed, l, 1, wt), tag, p.source).value;
          if (w1 > 0) p.ka2_ratio = w2 / w1;
        }
      }
      return true;
    }
  }
  return false;
}

// "Cu K\a", "CuKa", "Cu K-alpha", "Mo K\a~1~": the anode and whether K-alpha1 alone is meant;
// nullptr for any other radiation.
const Anode* named_anode(const std::string& type, bool* ka1_only) {
  const std::string_view t = trim(type);
  const Anode* anode = t.size() >= 2 ? find_anode(t.substr(0, 2)) : nullptr;
  if (!anode) return nullptr;
  std::string line;  // the line name without spaces, marks and the word alpha
  for (char c : t.substr(2)) {
    if (std::string_view(" -_~\\,").find(c) == std::string_view::npos)
      line += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  for (const std::string alpha : {"alpha", "\xCE\xB1"}) {
    if (const std::size_t at = line.find(alpha); at != std::string::npos)
      line.replace(at, alpha.size(), "a");
  }
  *ka1_only = line == "ka1";
  return line == "ka" || line == "ka1" || line == "ka12" ? anode : nullptr;
}

void read_wavelengths(const Parsed& parsed, const cif::Block& block, MeasuredPattern& p) {
  if (const auto v = item(parsed.doc, block, "_diffrn_radiation_wavelength")) {
    p.ka1 = wavelength_at(*v, p.source);
    return;
  }
  if (read_wavelength_loop(parsed, p)) return;
  const auto type = item(parsed.doc, block, "_diffrn_radiation_type");
  if (!type) return;
  bool ka1_only = false;
  if (const Anode* anode = named_anode(type->text(), &ka1_only)) {
    take_anode_lines(p, *anode, ka1_only, "_diffrn_radiation_type " + granul::quoted(type->text()));
  } else {
    p.notes.push_back("the radiation " + granul::quoted(type->text()) +
                      " is not the K-alpha of Cu, Co, Cr, Fe, Mo or Ag: no wavelength taken");
  }
}

void read_title(const Parsed& parsed, const cif::Block& block, MeasuredPattern& p) {
  const auto phase = item(parsed.doc, block, "_pd_phase_name");
  p.title = phase && !phase->text().empty() ? phase->text() : block.name;
  if (const auto t = item(parsed.doc, block, "_pd_meas_datetime_initiated")) {
    p.date = t->text().substr(0, 10);
  } else if (const std::string* id = block.find_value("_pd_block_id")) {
    const std::string text = cif::as_string(*id);  // begins with the date: yyyy-mm-ddThh:mm:ss|
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-') p.date = text.substr(0, 10);
  }
}

// 2-theta from the range items when the loop has no 2-theta column.
std::vector<double> range_positions(const cif::Block& b, std::size_t rows,
                                    const std::string& name) {
  std::vector<double> tt;
  const auto value = [&](const std::string& tag) -> std::optional<Value> {
    const cif::Item* i = b.find_pair_item(tag);
    if (!i) return std::nullopt;
    return Value{&i->pair[1], static_cast<std::size_t>(i->line_number)};
  };
  for (const std::string stem : {"_pd_meas_2theta_range_", "_pd_proc_2theta_range_"}) {
    const auto min = value(stem + "min"), inc = value(stem + "inc");
    if (!min || !inc) continue;
    const double lo = need_number(*min, stem + "min", name).value;
    const double step = need_number(*inc, stem + "inc", name).value;
    if (step <= 0)
      bad_input(name, "line " + std::to_string(inc->line),
                "the 2-theta step " + number_text(step) + " is not positive");
    for (std::size_t i = 0; i < rows; ++i) tt.push_back(lo + double(i) * step);
    if (const auto max = value(stem + "max")) {
      const double hi = need_number(*max, stem + "max", name).value;
      if (std::fabs(tt.back() - hi) > 0.5 * step) {
        bad_input(name, "line " + std::to_string(max->line),
                  "the range ends at " + number_text(hi) + " but " + std::to_string(rows) +
                      " points from " + number_text(lo) + " in steps of " + number_text(step) +
                      " end at " + number_text(tt.back()));
      }
    }
    return tt;
  }
  bad_input(name, "data_" + b.name,
            "no 2-theta column (_pd_meas_2theta_scan or _pd_proc_2theta_corrected) and no "
            "_pd_meas_2theta_range_min and _inc");
}

// The uncertainty of one row: its su column, else its least-squares weight, else the su in
// parentheses of the intensity; -1 for none.
double row_sigma(const Parsed& parsed, const cif::Loop& l, std::size_t r, int su, int weight,
                 const std::string& y_tag, double own, const std::string& name) {
  double s = own;
  if (su >= 0) s = need_number(cell(parsed, l, r, su), y_tag + "_su", name).value;
  if (weight >= 0) {
    const double w = need_number(cell(parsed, l, r, weight), "_pd_proc_ls_weight", name).value;
    s = w > 0 ? 1.0 / std::sqrt(w) : 0.0;  // a weight of zero: no statistics for the point
  }
  return s;
}

void read_loop(const Parsed& parsed, const cif::Block& b, MeasuredPattern& p) {
  std::string y_tag;
  const cif::Loop& l = *data_loop(b, &y_tag);
  const std::size_t rows = l.length();
  int x = -1;
  for (const char* tag : X_TAGS) x = x >= 0 ? x : l.find_tag_lc(tag);
  const int y = l.find_tag_lc(y_tag);
  const int su = l.find_tag_lc(y_tag + "_su");
  const int weight = l.find_tag_lc("_pd_proc_ls_weight");
  p.counts = y_tag == "_pd_meas_counts_total";
  if (x < 0) p.two_theta = range_positions(b, rows, p.source);
  bool any_su = su >= 0 || weight >= 0;
  std::vector<double> sig;
  for (std::size_t r = 0; r < rows; ++r) {
    if (x >= 0)
      p.two_theta.push_back(
          need_number(cell(parsed, l, r, x), l.tags[static_cast<std::size_t>(x)], p.source).value);
    const CifNumber v = need_number(cell(parsed, l, r, y), y_tag, p.source);
    p.y.push_back(v.value);
    const double s = row_sigma(parsed, l, r, su, weight, y_tag, v.su, p.source);
    any_su = any_su || s >= 0;
    sig.push_back(s);
  }
  if (any_su) {
    for (double& s : sig) s = std::max(s, 0.0);
    p.sigma = sig;
  }
}

}  // namespace

MeasuredPattern read_pdcif(std::string_view bytes, const std::string& name,
                           const std::string& block) {
  MeasuredPattern p;
  p.source = name;
  p.format = "powder CIF";
  Parsed parsed;
  parse(bytes, name, parsed);
  if (parsed.doc.blocks.empty()) bad_input(name, "", "no data_ block: not a CIF");
  const cif::Block& b = choose_block(parsed.doc, block, name, p);
  p.format += " (data_" + b.name + ")";
  read_loop(parsed, b, p);
  read_wavelengths(parsed, b, p);
  read_title(parsed, b, p);
  if (const auto t = item(parsed.doc, b, "_pd_meas_step_count_time")) {
    p.counting_time = need_number(*t, "_pd_meas_step_count_time", name).value;
  }
  return p;
}

}  // namespace granul
