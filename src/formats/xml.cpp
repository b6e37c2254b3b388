// XML helpers for the format readers.
#include "formats/xml.h"

#include <algorithm>

#include "formats/measured_pattern.h"
#include "formats/text.h"

namespace granul {

// Turns XML bytes into a pugixml tree and gives the format readers a way to walk it. Single-node
// lookups compare local names and return a null node when nothing matches, so callers can test or
// chain them. The number readers convert an element's text or an attribute's value and, on a bad
// item, hand bad_input the path built by element_path. A parse failure is located by line instead,
// as one plus the newlines before pugixml's error offset.
void parse_xml(pugi::xml_document& doc, std::string_view bytes, const std::string& name) {
  const pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size());
  if (r) return;
  const auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(r.offset, 0));
  const auto line =
      1 + std::count(bytes.begin(), bytes.begin() + std::min(offset, bytes.size()), '\n');
  bad_input(name, "line " + std::to_string(line),
            std::string("not well-formed XML: ") + r.description());
}

// The view points into the document's memory and must not outlive it.
std::string_view local_name(const pugi::xml_node& n) {
  std::string_view s = n.name();
  const std::size_t colon = s.find(':');
  return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node& n, std::string_view local) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && local_name(c) == local) return c;
  }
  return {};
}

std::vector<pugi::xml_node> children(const pugi::xml_node& n, std::string_view local) {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && local_name(c) == local) out.push_back(c);
  }
  return out;
}

pugi::xml_node descendant(const pugi::xml_node& n, std::string_view local) {
  // Iterative, so that a deeply nested file cannot exhaust the stack.
  pugi::xml_node c = n.first_child();
  while (c) {
    if (c.type() == pugi::node_element && local_name(c) == local) return c;
    if (c.first_child()) {
      c = c.first_child();
      continue;
    }
    while (c && !c.next_sibling() && c != n) c = c.parent();
    // The climb ended at n or ran out of parents; stepping on from n would search its siblings,
    // outside the subtree.
    if (!c || c == n) break;
    c = c.next_sibling();
  }
  return {};
}

std::string element_path(const pugi::xml_node& n) {
  std::string path;
  // Climbs from n, putting each name in front, and ends at the document node, which is not an
  // element.
  for (pugi::xml_node c = n; c && c.type() == pugi::node_element; c = c.parent()) {
    path = std::string(local_name(c)) + (path.empty() ? "" : "/" + path);
  }
  return "element " + path;
}

double element_number(const pugi::xml_node& n, const std::string& name) {
  const std::string_view text = trim(n.child_value());
  const auto v = to_number(text);
  if (!v) bad_input(name, element_path(n), quoted(text) + " is not a number");
  return *v;
}

double attribute_number(const pugi::xml_node& n, const char* attribute, const std::string& name) {
  const std::string_view text = trim(n.attribute(attribute).value());
  const auto v = to_number(text);
  if (!v) {
    bad_input(name, element_path(n) + ", attribute " + attribute,
              quoted(text) + " is not a number");
  }
  return *v;
}

std::vector<double> element_numbers(const pugi::xml_node& n, const std::string& name) {
  std::vector<double> out;
  std::size_t k = 0;
  for (std::string_view item : split_words(n.child_value())) {
    ++k;
    const auto v = to_number(item);
    if (!v)
      bad_input(name, element_path(n) + ", item " + std::to_string(k),
                quoted(item) + " is not a number");
    out.push_back(*v);
  }
  return out;
}

}  // namespace granul
