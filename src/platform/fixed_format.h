// Fixed-format editing of lines: the writer for report, plot and scratch layouts
// (edit descriptors such as "1X A12 1X A3 F7.2 F9.2 2X F6.3"), the free-format line,
// and the readers for fixed columns and for free-format items.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace granul {

// A text as an input error shows it: bytes that are not printable ASCII (a tab, a NUL, the
// bytes of another encoding) as \xNN, so the message stays one readable line.
std::string shown(std::string_view text);

// A value edited by a layout: I takes int, F and E take float or double, A takes text.
using FmtValue = std::variant<int, float, double, std::string>;

// A value handed to the writer as it stands: a number by value, a text viewed in place (it must
// outlive the call, as any argument of the call does). Editing reads it exactly as the same
// FmtValue.
class FmtArg {
 public:
  enum class Kind : unsigned char { INT, FLOAT, DOUBLE, TEXT };
  FmtArg() : FmtArg(0) {}
  FmtArg(int v) : kind_(Kind::INT), int_(v) {}
  FmtArg(float v) : kind_(Kind::FLOAT), float_(v) {}
  FmtArg(double v) : kind_(Kind::DOUBLE), double_(v) {}
  FmtArg(std::string_view v) : kind_(Kind::TEXT), text_(v) {}
  FmtArg(const std::string& v) : FmtArg(std::string_view(v)) {}
  FmtArg(const char* v) : FmtArg(std::string_view(v)) {}

  Kind kind() const { return kind_; }
  int as_int() const { return int_; }
  float as_float() const { return float_; }
  double as_double() const { return double_; }
  std::string_view as_text() const { return text_; }

 private:
  Kind kind_;
  union {
    int int_;
    float float_;
    double double_;
    std::string_view text_;
  };
};

// The same value viewed as an argument (a text stays where the FmtValue holds it).
FmtArg as_arg(const FmtValue& v);

struct LayoutItem;

// A layout parsed once, for a call site that edits many lines under it (a function-local
// `static const Layout`). Immutable once made; throws std::invalid_argument when malformed.
class Layout {
 public:
  explicit Layout(std::string_view text);
  Layout(const Layout& other);
  Layout(Layout&& other) noexcept;
  Layout& operator=(const Layout& other);
  Layout& operator=(Layout&& other) noexcept;
  ~Layout();

  std::string_view text() const { return text_; }
  const std::vector<LayoutItem>& items() const { return items_; }
  std::size_t resume() const { return resume_; }  // where editing resumes after the last item
  bool has_data() const { return has_data_; }

 private:
  std::string text_;
  std::vector<LayoutItem> items_;
  std::size_t resume_ = 0;
  bool has_data_ = false;
};

// Where the writer hands each finished line (valid only during the call); a view of any
// callable taking a const std::string&, which must outlive the sink.
class LineSink {
 public:
  template <typename F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, LineSink>)
      LineSink(F&& f)  // NOLINT: a sink is made from the callable at the call
      : target_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* t, const std::string& line) {
          (*static_cast<std::remove_reference_t<F>*>(t))(line);
        }) {}
  void operator()(const std::string& line) const { call_(target_, line); }

 private:
  void* target_;
  void (*call_)(void*, const std::string&);
};

// Edits the values under the layout, handing each line to `sink` in order, as format_lines
// makes them. `line` is the buffer the lines are made in (reused; its content is lost). On a
// fault of the caller's (a value of the wrong kind) the lines before it are handed over already.
void write_lines(const Layout& layout, std::span<const FmtArg> values, LineSink sink,
                 std::string& line);
void write_lines(const Layout& layout, std::span<const FmtArg> values, LineSink sink);
void write_lines(const Layout& layout, std::initializer_list<FmtArg> values, LineSink sink,
                 std::string& line);

// Edits the values under the layout and returns the lines it makes, in order.
// Descriptors: 'text' (a doubled quote inside is one quote), Iw, Fw.d, Ew.d, Aw, A, nX, "/",
// repeat counts (10E12.5, 3I6) and r(...) groups; separated by blanks or commas.
// Values that outlast the layout start a new line at its last top-level parenthesised group
// (or at its start when it has none). Editing ends at the first data descriptor that finds no
// value left, so the texts before it are still written. A number too wide for its field is a
// field of asterisks. Throws std::invalid_argument on a malformed layout or a value of the
// wrong kind for its descriptor.
std::vector<std::string> format_lines(std::string_view layout, const std::vector<FmtValue>& values);
std::vector<std::string> format_lines(std::string_view layout,
                                      std::initializer_list<FmtArg> values);
std::vector<std::string> format_lines(const Layout& layout, std::span<const FmtArg> values);
std::vector<std::string> format_lines(const Layout& layout, std::initializer_list<FmtArg> values);

// The same, for a layout that makes exactly one line (throws std::logic_error otherwise).
std::string format_line(std::string_view layout, const std::vector<FmtValue>& values = {});
std::string format_line(std::string_view layout, std::initializer_list<FmtArg> values);
std::string format_line(const Layout& layout, std::span<const FmtArg> values = {});
std::string format_line(const Layout& layout, std::initializer_list<FmtArg> values);

// A free-format (list-directed) line: the items in turn; a text as it stands, a number after
// one blank (an int in decimal, a float with up to 7 significant digits as C's %.7G gives them,
// a double with %.15G).
std::string free_format(const std::vector<FmtValue>& items);

// Reads fields from fixed columns of one record. Blanks inside a numeric field are ignored and
// a blank field reads as zero; a real field typed without a point gets d implied decimals (a
// typed point overrides them, an exponent such as 1.5E+02 or 0.15E3 is accepted). A record
// shorter than the fields is read as if padded with blanks. A field that is not a number of its
// kind throws InputError naming the source, the line, the columns and the field, and saying
// "out of range" for a number too large for its kind, "not a number" for any other text.
// The reader reads a line in place (a view of it); a temporary line is kept by the reader. The
// source name is not copied: it must outlive the reader (a unit's name, a literal).
class FieldReader {
 public:
  FieldReader(std::string_view record, std::string_view source, int line_number);
  FieldReader(std::string&& record, std::string_view source, int line_number);
  FieldReader(const char* record, std::string_view source, int line_number)
      : FieldReader(std::string_view(record), source, line_number) {}
  FieldReader(const FieldReader&) = delete;
  FieldReader& operator=(const FieldReader&) = delete;

  int I(int w, std::string_view field);
  float F(int w, int d, std::string_view field);  // Fw.d and Ew.d read alike
  std::string A(int w);                           // the w characters, blank-padded
  void X(int n);
  int column() const { return col_; }  // next column to be read, counted from 1

 private:
  std::string_view take(int w);
  [[noreturn]] void fault(int first, int w, std::string_view field, std::string_view text,
                          bool integer) const;

  std::string owned_;        // a temporary line handed over
  std::string_view record_;  // the line, read in place
  std::string_view source_;
  int line_;
  int col_ = 1;
};

// Reads one record under a single-line layout of I, F, E, A, X descriptors (with repeat counts),
// returning one value per data descriptor: int for I, float for F and E, text for A.
std::vector<FmtValue> read_record(std::string_view layout, std::string_view record,
                                  const std::string& source, int line_number);

// Free-format items of a line: separated by blanks or commas.
std::vector<std::string> free_items(std::string_view line);

// Converts a free-format item; throws InputError naming `where` and the text.
int item_to_int(std::string_view item, const std::string& where);
float item_to_float(std::string_view item, const std::string& where);

// A text cut or blank-padded on the right to exactly n characters.
std::string pad(std::string_view text, std::size_t n);

}  // namespace granul
