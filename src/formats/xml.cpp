// XML helpers for the format readers.
#include "formats/xml.h"

#include <algorithm>

#include "formats/measured_pattern.h"
#include "formats/text.h"

namespace granul {

namespace {

// Both parse functions call this first, so a text past a limit is refused before pugixml builds a
// node. A text exactly at a limit still passes.
void check_xml_size(std::string_view bytes, const std::string& name) {
  if (bytes.size() > MAX_XML_BYTES) {
    bad_input(name, "",
              "its XML of " + std::to_string(bytes.size()) + " bytes is more than the limit of " +
                  std::to_string(MAX_XML_BYTES >> 20) + " MiB");
  }
  // Each '<' counts, closing tags and comments included, so "<a>1</a>" counts as two.
  const auto tags = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '<'));
  if (tags > MAX_XML_TAGS) {
    bad_input(name, "",
              "its XML holds " + std::to_string(tags) + " tags, more than the limit of " +
                  std::to_string(MAX_XML_TAGS));
  }
}

void parsed_or_fault(const pugi::xml_parse_result& r, std::string_view bytes,
                     const std::string& name) {
  if (r) return;
  const auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(r.offset, 0));
  const auto line =
      1 + std::count(bytes.begin(), bytes.begin() + std::min(offset, bytes.size()), '\n');
  bad_input(name, "line " + std::to_string(line),
            std::string("not well-formed XML: ") + r.description());
}

}  // namespace

void parse_xml(pugi::xml_document& doc, std::string_view bytes, const std::string& name) {
  check_xml_size(bytes, name);
  parsed_or_fault(doc.load_buffer(bytes.data(), bytes.size()), bytes, name);
}

void parse_xml_in_place(pugi::xml_document& doc, std::string& text, const std::string& name) {
  check_xml_size(text, name);
  // Parsing in place rewrites the text (escapes, line ends): the fault's line is counted in
  // what is left, whose line ends stand where they stood.
  parsed_or_fault(doc.load_buffer_inplace(text.data(), text.size()), text, name);
}

// "x:scan" gives "scan", and a name without a colon comes back whole. The view points into the
// node's name, so it must not outlive the document.
std::string_view local_name(const pugi::xml_node& n) {
  std::string_view s = n.name();
  const std::size_t colon = s.find(':');
  return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

// Looks at direct children only and returns the first match. Without one it returns a null node,
// which tests false and whose text is empty, so callers can chain lookups and test once.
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
  // Goes down to a first child where there is one; otherwise climbs until a node has a next
  // sibling. The comparison with n ends the climb at the starting node, so the search never strays
  // into n's own siblings.
  while (c) {
    if (c.type() == pugi::node_element && local_name(c) == local) return c;
    if (c.first_child()) {
      c = c.first_child();
      continue;
    }
    while (c && !c.next_sibling() && c != n) c = c.parent();
    if (!c || c == n) break;
    c = c.next_sibling();
  }
  return {};
}

std::string element_path(const pugi::xml_node& n) {
  std::string path;
  // Builds the path from the inside out, putting each parent in front, and stops at the document
  // node, which is not an element.
  for (pugi::xml_node c = n; c && c.type() == pugi::node_element; c = c.parent()) {
    path = std::string(local_name(c)) + (path.empty() ? "" : "/" + path);
  }
  return "element " + path;
}

double element_number(const pugi::xml_node& n, const std::string& name) {
  // child_value gives the element's first text node, not the text of nested elements.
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
  // Counted from 1 for the message: in "10 20 x" the fault is item 3.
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
