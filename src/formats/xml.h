// Helpers for the XML formats (pugixml): parsing with a message naming the line, elements
// found by their local name whatever their namespace prefix, numbers of element texts.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace granul {

// Limits of an XML text, checked before it is parsed: its bytes, and its tags (each '<'), which
// bound the nodes of the tree, some 64 bytes each however short the tag.
constexpr std::size_t MAX_XML_BYTES = std::size_t{128} << 20;
constexpr std::size_t MAX_XML_TAGS = 2'000'000;

// Parses the bytes (copied into the tree); throws InputError naming the file and the line of
// the fault, or the limit a text too large passes.
void parse_xml(pugi::xml_document& doc, std::string_view bytes, const std::string& name);
// The same in place: the tree keeps pointers into `text`, which must outlive `doc` unchanged,
// so that a large member is held once.
void parse_xml_in_place(pugi::xml_document& doc, std::string& text, const std::string& name);

// The local name of a node: without its namespace prefix.
std::string_view local_name(const pugi::xml_node& n);

pugi::xml_node child(const pugi::xml_node& n, std::string_view local);
std::vector<pugi::xml_node> children(const pugi::xml_node& n, std::string_view local);
pugi::xml_node descendant(const pugi::xml_node& n, std::string_view local);  // first, depth first

// The path of an element for messages: "xrdMeasurements/xrdMeasurement/scan".
std::string element_path(const pugi::xml_node& n);

// The element's text as one number; throws InputError naming the element.
double element_number(const pugi::xml_node& n, const std::string& name);
double attribute_number(const pugi::xml_node& n, const char* attribute, const std::string& name);
// The element's text as a list of numbers separated by white space.
std::vector<double> element_numbers(const pugi::xml_node& n, const std::string& name);

}  // namespace granul
