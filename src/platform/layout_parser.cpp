// The layout parser: descriptors, texts, repeat counts and groups to items, once per layout.
#include <cctype>
#include <stdexcept>

#include "platform/fixed_format.h"
#include "platform/layout_items.h"

namespace granul {

namespace {

using Item = LayoutItem;
using layout_detail::is_digit;

[[noreturn]] void bad_layout(std::string_view layout, std::size_t pos, const std::string& why) {
  throw std::invalid_argument("layout \"" + std::string(layout) + "\" at column " +
                              std::to_string(pos + 1) + ": " + why);
}

// Recursive descent in one pass: list() collects items, item() reads one and calls list() again
// for a group, and all share the cursor pos_, which only moves forward.
class LayoutParser {
 public:
  explicit LayoutParser(std::string_view layout) : s_(layout) {}

  std::vector<Item> parse() {
    std::vector<Item> items = list(false);
    if (pos_ < s_.size()) bad_layout(s_, pos_, "unmatched ')'");
    return items;
  }

 private:
  void skip_separators() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == ',')) ++pos_;
  }

  // Digits at the current position, or -1 when there are none.
  int number() {
    if (pos_ >= s_.size() || !is_digit(s_[pos_])) return -1;
    long n = 0;
    while (pos_ < s_.size() && is_digit(s_[pos_])) {
      n = n * 10 + (s_[pos_++] - '0');
      // Tested after each digit, so a long run of digits is refused before n can overflow; 100000
      // itself still passes.
      if (n > 100000) bad_layout(s_, pos_, "number too large");
    }
    return static_cast<int>(n);
  }

  std::vector<Item> list(bool inner) {
    std::vector<Item> items;
    for (skip_separators(); pos_ < s_.size(); skip_separators()) {
      if (s_[pos_] == ')') {
        if (!inner) bad_layout(s_, pos_, "unmatched ')'");
        // pos_ stays on the ')' here; item() steps over it once the group is stored.
        return items;
      }
      items.push_back(item());
    }
    if (inner) bad_layout(s_, pos_, "missing ')'");
    return items;
  }

  // Entered with pos_ on the opening quote and left just past the closing one: 'it''s' gives it's,
  // and '' gives an empty text.
  std::string literal() {
    std::string text;
    for (++pos_; pos_ < s_.size(); ++pos_) {
      if (s_[pos_] != '\'') {
        text += s_[pos_];
      } else if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
        text += '\'';  // a doubled quote is one quote
        ++pos_;
      } else {
        ++pos_;
        return text;
      }
    }
    bad_layout(s_, pos_, "unterminated text");
  }

  Item item() {
    const std::size_t start = pos_;
    Item it;
    if (s_[pos_] == '\'') {
      it.text = literal();
      return it;
    }
    const int count = number();
    // Zero is tested apart from -1, which means no digits were typed and becomes a count of 1.
    if (count == 0) bad_layout(s_, start, "repeat count of zero");
    it.count = count > 0 ? count : 1;
    if (pos_ >= s_.size()) bad_layout(s_, start, "count without descriptor");
    // Lower-case descriptors are accepted; the cast to unsigned char is needed because toupper is
    // undefined for negative values.
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[pos_++])));
    if (c == '(') {
      it.kind = Item::GROUP;
      it.items = list(true);
      ++pos_;  // the ')'
    } else if (c == '/') {
      it.kind = Item::SLASH;
    } else if (c == 'X') {
      // The number before X is kept as the repeat count, so 3X is one item with count 3.
      it.kind = Item::BLANKS;
    } else if (c == 'I' || c == 'F' || c == 'E' || c == 'A') {
      data(it, c, start);
    } else {
      bad_layout(s_, start, std::string("unknown descriptor '") + s_[start] + "'");
    }
    return it;
  }

  // Reads what follows the letter, with no blanks allowed inside: 10E12.5 arrives with count 10
  // already set and gets w = 12, d = 5.
  void data(Item& it, char c, std::size_t start) {
    it.kind = Item::DATA;
    it.code = c;
    it.w = number();
    if (c == 'A') return;  // A alone takes the text as it stands
    if (it.w <= 0) bad_layout(s_, start, "missing field width");
    if (c == 'I') return;
    if (pos_ >= s_.size() || s_[pos_] != '.') bad_layout(s_, start, "missing decimals");
    ++pos_;
    it.d = number();
    // F7.0 is valid, but E needs at least one decimal; number() gives -1 when no digit follows the
    // point.
    if (it.d < 0 || (c == 'E' && it.d == 0)) bad_layout(s_, start, "missing decimals");
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

bool has_data(const std::vector<Item>& items) {
  for (const Item& it : items) {
    if (it.kind == Item::DATA || (it.kind == Item::GROUP && has_data(it.items))) return true;
  }
  return false;
}

// Where editing resumes when the layout runs out: its last top-level group, or its start.
std::size_t reversion_point(const std::vector<Item>& items) {
  // Only the top level is searched: in "I5 2(F7.2) A3" the result is 1, so the group runs again
  // with its full repeat count.
  for (std::size_t i = items.size(); i-- > 0;) {
    if (items[i].kind == Item::GROUP) return i;
  }
  return 0;
}

}  // namespace

std::vector<LayoutItem> layout_detail::parse_layout(std::string_view text) {
  return LayoutParser(text).parse();
}

// Members are initialised in declaration order, so items_ must stay declared before resume_ and
// has_data_, which are computed from it.
Layout::Layout(std::string_view text)
    : text_(text),
      items_(LayoutParser(text).parse()),
      resume_(reversion_point(items_)),
      has_data_(granul::has_data(items_)) {}
// Defaulted here rather than in the header, where LayoutItem is only forward-declared and a vector
// of it cannot be copied or destroyed.
Layout::Layout(const Layout& other) = default;
Layout::Layout(Layout&& other) noexcept = default;
Layout& Layout::operator=(const Layout& other) = default;
Layout& Layout::operator=(Layout&& other) noexcept = default;
Layout::~Layout() = default;

}  // namespace granul
