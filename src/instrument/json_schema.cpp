// JSON Schema validation by valijson, its faults put in plain words with their place.
#include "instrument/json_schema.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
// GCC 12 warns of an overlap in valijson's JSON-pointer unescaping that cannot happen (the
// string replaced into is not the one replaced from).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>
#pragma GCC diagnostic pop

namespace granul {

namespace {

using nlohmann::json;
using valijson::adapters::NlohmannJsonAdapter;

// valijson's context ("<root>", "[name]", "[0]") as a JSON pointer.
std::string pointer_of(const std::vector<std::string>& context) {
  std::string p;
  for (const std::string& c : context) {
    if (c.size() >= 2 && c.front() == '[' && c.back() == ']') p += "/" + c.substr(1, c.size() - 2);
  }
  return p;
}

const json* value_at(const json& doc, const std::string& pointer) {
  try {
    return &doc.at(json::json_pointer(pointer));
  } catch (const json::exception&) {
    return nullptr;
  }
}

// The local "$ref" resolved, through any chain of them.
const json& resolved(const json& root, const json& s) {
  const json* at = &s;
  for (int depth = 0; depth < 16 && at->is_object() && at->contains("$ref"); ++depth) {
    const std::string ref = (*at)["$ref"].get<std::string>();
    at = &root.at(json::json_pointer(ref.substr(1)));
  }
  return *at;
}

// Every subschema that may apply at the pointer: through properties and items, and into each
// branch of the combining and conditional keywords (which branch failed is not told).
void schemas_at(const json& root, const json& s, std::string_view rest,
                std::vector<const json*>& out) {
  const json& here = resolved(root, s);
  if (!here.is_object()) return;
  for (const char* branch : {"if", "then", "else"}) {
    if (here.contains(branch)) schemas_at(root, here[branch], rest, out);
  }
  for (const char* list : {"oneOf", "anyOf", "allOf"}) {
    if (here.contains(list)) {
      for (const json& b : here[list]) schemas_at(root, b, rest, out);
    }
  }
  if (rest.empty()) {
    out.push_back(&here);
    return;
  }
  const std::size_t end = rest.find('/', 1);
  const std::string key(rest.substr(1, end == std::string_view::npos ? rest.npos : end - 1));
  const std::string_view next = end == std::string_view::npos ? "" : rest.substr(end);
  if (here.contains("properties") && here["properties"].contains(key))
    schemas_at(root, here["properties"][key], next, out);
  if (here.contains("items")) schemas_at(root, here["items"], next, out);
}

// The keyword's values in the schemas that apply at the pointer, "1 or 2", leaving out one
// equal to `found` (a const of another form of a oneOf); empty when none.
std::string keyword_values(const json& schema, const std::string& pointer, const char* keyword,
                           const std::string& found) {
  std::vector<const json*> at;
  try {
    schemas_at(schema, schema, pointer, at);
  } catch (const json::exception&) {
    return "";
  }
  std::vector<std::string> seen;
  for (const json* s : at) {
    if (!s->contains(keyword)) continue;
    const std::string v = (*s)[keyword].dump();
    if (v != found && std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
  }
  std::string text;
  for (std::size_t i = 0; i < seen.size(); ++i) text += (i == 0 ? "" : " or ") + seen[i];
  return text;
}

constexpr const char* CONST = "const";

// valijson's wording of a fault, the plain words for it and the keyword whose value it quotes.
struct Wording {
  const char* valijson;
  const char* words;
  const char* keyword;
  const char* unit = "";
};
constexpr Wording WORDINGS[] = {
    {"Value type not permitted", "expected", "type"},
    {"Failed to match expected value set by 'const'", "expected", CONST},
    {"Failed to match against any enum", "not one of", "enum"},
    {"Expected number less than or equal to", "above the maximum", "maximum"},
    {"Expected number less than", "not below", "exclusiveMaximum"},
    {"Expected number greater than or equal to", "below the minimum", "minimum"},
    {"Expected number greater than", "not above", "exclusiveMinimum"},
    {"Array should contain no fewer than", "fewer than", "minItems", " items"},
    {"Array should contain no more than", "more than", "maxItems", " items"},
    {"String should be no fewer than", "shorter than", "minLength", " characters"},
    {"String should be no more than", "longer than", "maxLength", " characters"},
};

// What the document holds at the place: a value as written, an array or object by its size.
std::string found_text(const json* value) {
  if (!value) return "nothing";
  if (value->is_array()) return std::to_string(value->size()) + " items";
  if (value->is_object()) return "an object of " + std::to_string(value->size()) + " members";
  return value->dump();
}

bool starts_with(const std::string& s, const char* head) { return s.rfind(head, 0) == 0; }

// The name valijson quotes at the end of its text: 'name'.
std::string quoted_name(const std::string& d) {
  const std::size_t end = d.rfind('\'');
  const std::size_t begin = end == std::string::npos ? end : d.rfind('\'', end - 1);
  return begin == std::string::npos ? d : d.substr(begin, end - begin + 1);
}

// A fault in plain words; nothing for valijson's lines that only repeat a fault of a part.
std::optional<std::string> plain(const valijson::ValidationResults::Error& e, const json& schema,
                                 const json& doc) {
  const std::string& d = e.description;
  for (const char* repeat : {"Failed to validate against schema associated with property",
                             "Failed to validate item #", "Failed to validate against child schema",
                             "Failed to validate against a conditional schema"}) {
    if (starts_with(d, repeat)) return std::nullopt;
  }
  const std::string at = pointer_of(e.context);
  if (starts_with(d, "Missing required property"))
    return at + ": " + quoted_name(d) + " is missing";
  if (starts_with(d, "Object contains a property"))
    return at + ": " + quoted_name(d) + " is not allowed here";
  if (starts_with(d, "Failed to validate against any child schemas allowed by oneOf"))
    return at + ": matches none of the forms the schema allows here";
  const json* value = value_at(doc, at);
  const std::string found = "found " + found_text(value);
  for (const Wording& w : WORDINGS) {
    if (!starts_with(d, w.valijson)) continue;
    const std::string v =
        keyword_values(schema, at, w.keyword, value && w.keyword == CONST ? value->dump() : "");
    return at + ": " + w.words + (v.empty() ? "" : " " + v + w.unit) + ", " + found;
  }
  return at + ": " + d + " (" + found + ")";
}

// The keywords of draft 7, which valijson checks, and the annotations it may skip; "$defs" of
// later drafts only holds subschemas that "$ref" points into.
const std::set<std::string> KNOWN = {"$schema",
                                     "$id",
                                     "$ref",
                                     "$comment",
                                     "$defs",
                                     "definitions",
                                     "title",
                                     "description",
                                     "default",
                                     "examples",
                                     "readOnly",
                                     "writeOnly",
                                     "type",
                                     "enum",
                                     "const",
                                     "multipleOf",
                                     "maximum",
                                     "exclusiveMaximum",
                                     "minimum",
                                     "exclusiveMinimum",
                                     "maxLength",
                                     "minLength",
                                     "pattern",
                                     "format",
                                     "items",
                                     "additionalItems",
                                     "maxItems",
                                     "minItems",
                                     "uniqueItems",
                                     "contains",
                                     "maxProperties",
                                     "minProperties",
                                     "required",
                                     "properties",
                                     "patternProperties",
                                     "additionalProperties",
                                     "dependencies",
                                     "propertyNames",
                                     "if",
                                     "then",
                                     "else",
                                     "allOf",
                                     "anyOf",
                                     "oneOf",
                                     "not"};

// Keywords of later drafts that valijson would pass over without a word, and local references
// that point to nothing, each with its place.
void unchecked_keywords(const json& root, const json& s, const std::string& at,
                        std::vector<std::string>& out) {
  if (!s.is_object()) return;
  for (const auto& [key, value] : s.items()) {
    if (!KNOWN.count(key))
      out.push_back("schema " + at + ": '" + key + "' is not checked by this validator");
  }
  if (s.contains("$ref") && s["$ref"].is_string()) {
    const std::string ref = s["$ref"].get<std::string>();
    if (ref.rfind("#", 0) == 0 && !value_at(root, ref.substr(1)))
      out.push_back("schema " + at + ": $ref " + ref + " points to nothing");
  }
  for (const char* one : {"items", "additionalItems", "contains", "additionalProperties",
                          "propertyNames", "if", "then", "else", "not"}) {
    if (s.contains(one)) unchecked_keywords(root, s[one], at + "/" + one, out);
  }
  for (const char* map :
       {"properties", "patternProperties", "$defs", "definitions", "dependencies"}) {
    if (!s.contains(map) || !s[map].is_object()) continue;
    for (const auto& [key, value] : s[map].items())
      unchecked_keywords(root, value, at + "/" + map + "/" + key, out);
  }
  for (const char* list : {"items", "allOf", "anyOf", "oneOf"}) {
    if (!s.contains(list) || !s[list].is_array()) continue;
    for (std::size_t i = 0; i < s[list].size(); ++i)
      unchecked_keywords(root, s[list][i], at + "/" + list + "/" + std::to_string(i), out);
  }
}

// True when the pointer is `at` or a place inside it.
bool within(const std::string& pointer, const std::string& at) {
  return pointer.rfind(at, 0) == 0 && (pointer.size() == at.size() || pointer[at.size()] == '/');
}

// valijson gives the faults of each form of a oneOf before the line that none matched: that
// line goes first, the faults of its forms indented below it.
void lead_with_none_matched(std::vector<std::pair<std::string, std::string>>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].second.find(": matches none of the forms") == std::string::npos) continue;
    const std::string& at = lines[i].first;
    std::size_t first = i;
    while (first > 0 && within(lines[first - 1].first, at) &&
           lines[first - 1].second.rfind("  ", 0) != 0)
      --first;
    for (std::size_t k = first; k < i; ++k) lines[k].second = "  " + lines[k].second;
    std::rotate(lines.begin() + first, lines.begin() + i, lines.begin() + i + 1);
  }
}

}  // namespace

std::vector<std::string> validate_json(const json& schema, const json& doc) {
  std::vector<std::string> errors;
  unchecked_keywords(schema, schema, "#", errors);
  if (!errors.empty()) return errors;
  valijson::Schema compiled;
  try {
    valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
    const NlohmannJsonAdapter schema_adapter(schema);
    parser.populateSchema(schema_adapter, compiled);
  } catch (const std::exception& e) {
    return {"the schema cannot be used: " + std::string(e.what())};
  }
  valijson::Validator validator(valijson::Validator::kStrongTypes);
  valijson::ValidationResults results;
  const NlohmannJsonAdapter doc_adapter(doc);
  if (validator.validate(compiled, doc_adapter, &results)) return {};
  std::vector<std::pair<std::string, std::string>> lines;  // pointer, text
  for (const auto& e : results) {
    if (auto line = plain(e, schema, doc)) lines.emplace_back(pointer_of(e.context), *line);
  }
  lead_with_none_matched(lines);
  for (auto& [at, text] : lines) {
    // Two forms of a oneOf may break the same rule.
    if (std::find(errors.begin(), errors.end(), text) == errors.end()) errors.push_back(text);
  }
  if (errors.empty()) errors.push_back(": does not follow the schema");
  return errors;
}

}  // namespace granul
