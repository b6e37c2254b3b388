// The line writer: values edited under a layout into lines, and the free-format line.
#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "platform/field_editors.h"
#include "platform/fixed_format.h"
#include "platform/layout_items.h"

namespace granul {

namespace {

using Item = LayoutItem;
using namespace edit_detail;

// The characters a descriptor writes (texts may write none).
std::size_t field_width(const Item& it, const FmtArg& v) {
  if (it.code != 'A' || it.w >= 0) return static_cast<std::size_t>(std::max(it.w, 0));
  return v.kind() == FmtArg::Kind::TEXT ? v.as_text().size() : 1;
}

// Room for a line of the usual length at once, rather than growing it as the fields come.
constexpr std::size_t LINE_ROOM = 160;

class Writer {
 public:
  Writer(std::span<const FmtArg> values, LineSink sink, std::string& line)
      : values_(values), sink_(sink), line_(line) {
    blank_line();
  }

  // Runs the items; false when a data descriptor found no value left.
  bool run(const std::vector<Item>& items, std::size_t from = 0) {
    for (std::size_t i = from; i < items.size(); ++i) {
      const Item& it = items[i];
      for (int r = 0; r < it.count; ++r) {
        if (!step(it)) return false;
      }
    }
    return true;
  }

  // Hands the line made so far to the sink and begins the next.
  void end_line() {
    finish_line();
    sink_(line_);
    blank_line();
  }
  std::size_t used() const { return next_; }
  bool values_left() const { return next_ < values_.size(); }

  // Cuts the buffer to the line made in it, as the sink and the caller see it.
  void finish_line() { line_.resize(length_); }

 private:
  // The buffer, all blanks, for the next line: the fields are made in place in blanks already
  // laid, once a line rather than once a field.
  void blank_line() {
    line_.assign(std::max(line_.capacity(), LINE_ROOM), ' ');
    length_ = 0;
    skipped_ = 0;
  }

  bool step(const Item& it) {
    switch (it.kind) {
      case Item::LITERAL:
        if (char* field = begin_field(it.text.size())) {
          std::copy(it.text.begin(), it.text.end(), field);
        }
        return true;
      case Item::BLANKS:
        ++skipped_;
        return true;
      case Item::SLASH:
        end_line();
        return true;
      case Item::GROUP:
        return run(it.items);
      case Item::DATA:
        break;
    }
    if (!values_left()) return false;
    const FmtArg& v = values_[next_++];
    check_kind(it, v);
    if (char* field = begin_field(field_width(it, v))) edit(it, v, field);
    return true;
  }

  // The room of the next field on the line, after the blanks of the X descriptors before it.
  // X only moves the position: its blanks are written when something follows them on the
  // line, so an X at the end of a line does not lengthen it. None for a field of no width.
  char* begin_field(std::size_t width) {
    if (width == 0) return nullptr;
    const std::size_t at = length_ + skipped_;
    length_ = at + width;
    skipped_ = 0;
    if (length_ > line_.size()) line_.resize(std::max(length_, 2 * line_.size()), ' ');
    return line_.data() + at;
  }

  void check_kind(const Item& it, const FmtArg& v) const {
    const FmtArg::Kind k = v.kind();
    const bool real = k == FmtArg::Kind::FLOAT || k == FmtArg::Kind::DOUBLE;
    if (it.code == 'I' ? k == FmtArg::Kind::INT : it.code == 'A' ? k == FmtArg::Kind::TEXT : real) {
      return;
    }
    throw std::invalid_argument("value " + std::to_string(next_) + " is of the wrong kind for " +
                                std::string(1, it.code) + " editing");
  }

  static void edit(const Item& it, const FmtArg& v, char* field) {
    switch (it.code) {
      case 'I':
        return edit_I(field, v.as_int(), it.w);
      case 'A':
        return edit_A(field, v.as_text(), it.w);
      default: {
        // A float is widened exactly.
        const double x =
            v.kind() == FmtArg::Kind::FLOAT ? static_cast<double>(v.as_float()) : v.as_double();
        return it.code == 'F' ? edit_F(field, x, it.w, it.d) : edit_E(field, x, it.w, it.d);
      }
    }
  }

  std::span<const FmtArg> values_;
  LineSink sink_;
  std::string& line_;  // blanks beyond the length of the line made so far
  std::size_t length_ = 0;
  std::size_t next_ = 0;
  std::size_t skipped_ = 0;  // blanks of X descriptors not yet written
};

}  // namespace

FmtArg as_arg(const FmtValue& v) {
  if (const int* n = std::get_if<int>(&v)) return *n;
  if (const float* f = std::get_if<float>(&v)) return *f;
  if (const double* x = std::get_if<double>(&v)) return *x;
  return std::string_view(std::get<std::string>(v));
}

namespace {

// Edits the values, handing every line but the last to the sink; the last stays in `line`.
// Returns the number of lines handed over.
std::size_t edit_lines(const Layout& layout, std::span<const FmtArg> values, LineSink sink,
                       std::string& line) {
  std::size_t handed = 0;
  auto counted = [&](const std::string& l) {
    ++handed;
    sink(l);
  };
  Writer out(values, LineSink(counted), line);
  const std::vector<Item>& items = layout.items();
  if (out.run(items)) {
    while (out.values_left()) {
      if (!layout.has_data()) {
        throw std::invalid_argument("layout \"" + std::string(layout.text()) +
                                    "\" has no data descriptor for its values");
      }
      out.end_line();
      const std::size_t before = out.used();
      const bool complete = out.run(items, layout.resume());
      if (out.used() == before) {
        throw std::invalid_argument("layout \"" + std::string(layout.text()) +
                                    "\" repeats a part without data descriptors");
      }
      if (!complete) break;
    }
  }
  out.finish_line();
  return handed;
}

std::vector<FmtArg> args_of(const std::vector<FmtValue>& values) {
  std::vector<FmtArg> args;
  args.reserve(values.size());
  for (const FmtValue& v : values) args.push_back(as_arg(v));
  return args;
}

}  // namespace

void write_lines(const Layout& layout, std::span<const FmtArg> values, LineSink sink,
                 std::string& line) {
  edit_lines(layout, values, sink, line);
  sink(line);
}

void write_lines(const Layout& layout, std::initializer_list<FmtArg> values, LineSink sink,
                 std::string& line) {
  write_lines(layout, std::span<const FmtArg>(values.begin(), values.size()), sink, line);
}

void write_lines(const Layout& layout, std::span<const FmtArg> values, LineSink sink) {
  std::string line;
  line.reserve(LINE_ROOM);
  write_lines(layout, values, sink, line);
}

std::vector<std::string> format_lines(const Layout& layout, std::span<const FmtArg> values) {
  std::vector<std::string> lines;
  std::string line;
  line.reserve(LINE_ROOM);
  edit_lines(
      layout, values, [&](const std::string& l) { lines.push_back(l); }, line);
  lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> format_lines(const Layout& layout, std::initializer_list<FmtArg> values) {
  return format_lines(layout, std::span<const FmtArg>(values.begin(), values.size()));
}

std::vector<std::string> format_lines(std::string_view layout,
                                      std::initializer_list<FmtArg> values) {
  return format_lines(Layout(layout), values);
}

std::vector<std::string> format_lines(std::string_view layout,
                                      const std::vector<FmtValue>& values) {
  return format_lines(Layout(layout), args_of(values));
}

std::string format_line(const Layout& layout, std::span<const FmtArg> values) {
  std::string line;
  line.reserve(LINE_ROOM);
  const std::size_t before = edit_lines(
      layout, values, [](const std::string&) {}, line);
  if (before != 0) {
    throw std::logic_error("layout \"" + std::string(layout.text()) + "\" made " +
                           std::to_string(before + 1) + " lines, not one");
  }
  return line;
}

std::string format_line(const Layout& layout, std::initializer_list<FmtArg> values) {
  return format_line(layout, std::span<const FmtArg>(values.begin(), values.size()));
}

std::string format_line(std::string_view layout, std::initializer_list<FmtArg> values) {
  return format_line(Layout(layout), values);
}

std::string format_line(std::string_view layout, const std::vector<FmtValue>& values) {
  return format_line(Layout(layout), args_of(values));
}

// C's %.nG in the "C" locale (std::to_chars ignores the locale; printf would write a comma
// under some): the shorter of fixed and exponent form, trailing zeros dropped, capitals.
std::string general(double x, int digits) {
  char buf[64];
  const auto done = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, digits);
  std::string r(buf, done.ptr);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::string free_format(const std::vector<FmtValue>& items) {
  std::string line;
  char buf[64];
  for (const FmtValue& v : items) {
    if (const std::string* s = std::get_if<std::string>(&v)) {
      line += *s;
      continue;
    }
    if (const int* n = std::get_if<int>(&v)) {
      std::snprintf(buf, sizeof buf, " %d", *n);
      line += buf;
    } else {
      const auto* f = std::get_if<float>(&v);
      line += ' ';
      line += f ? general(static_cast<double>(*f), 7) : general(std::get<double>(v), 15);
    }
  }
  return line;
}

}  // namespace granul
