// Helpers for the XML formats (pugixml): parsing with a message naming the line, elements
// found by their local name whatever their namespace prefix, numbers of element texts.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace granul {

// Parses the bytes; throws InputError naming the file and the line of the fault.
void parse_xml(pugi::xml_document& doc, std::string_view bytes, const std::string& name);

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
