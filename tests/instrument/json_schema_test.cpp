// The schema validator: each keyword refuses what breaks it, with the path, and a keyword it
// does not check is reported rather than ignored.
#include "instrument/json_schema.h"

#include <gtest/gtest.h>

namespace granul {
namespace {

using nlohmann::json;

const json SCHEMA = json::parse(R"({
  "type": "object",
  "required": ["name", "items"],
  "additionalProperties": false,
  "properties": {
    "name": {"type": "string", "minLength": 1},
    "kind": {"enum": ["a", "b"]},
    "version": {"const": 1},
    "size": {"type": "number", "exclusiveMinimum": 0, "maximum": 10},
    "count": {"type": "integer", "minimum": 0},
    "items": {"type": "array", "minItems": 1, "maxItems": 2,
              "items": {"oneOf": [{"$ref": "#/$defs/on"}, {"$ref": "#/$defs/off"}]}}
  },
  "$defs": {
    "on": {"type": "object", "required": ["on", "x"], "properties": {"on": {"const": true}}},
    "off": {"type": "object", "required": ["on"], "properties": {"on": {"const": false}}}
  }
})");

TEST(JsonSchema, ValidDocumentHasNoErrors) {
  const json doc = json::parse(
      R"({"name": "n", "kind": "a", "version": 1, "size": 10, "count": 0,
          "items": [{"on": true, "x": 1}, {"on": false}]})");
  EXPECT_TRUE(validate_json(SCHEMA, doc).empty());
}

TEST(JsonSchema, EachBrokenRuleIsNamedWithItsPath) {
  struct Case {
    const char* doc;
    const char* error;  // the start of the first error
  };
  const Case cases[] = {
      {R"({"items": [{"on": false}]})", ": 'name' is missing"},
      {R"({"name": "", "items": [{"on": false}]})", "/name: shorter than 1"},
      {R"({"name": 3, "items": [{"on": false}]})", "/name: expected \"string\""},
      {R"({"name": "n", "extra": 1, "items": [{"on": false}]})", ": 'extra' is not allowed"},
      {R"({"name": "n", "kind": "c", "items": [{"on": false}]})", "/kind: not one of"},
      {R"({"name": "n", "version": 2, "items": [{"on": false}]})", "/version: expected 1"},
      {R"({"name": "n", "size": 0, "items": [{"on": false}]})", "/size: not above 0"},
      {R"({"name": "n", "size": 11, "items": [{"on": false}]})", "/size: above the maximum"},
      {R"({"name": "n", "count": 1.5, "items": [{"on": false}]})", "/count: expected \"integer\""},
      {R"({"name": "n", "count": -1, "items": [{"on": false}]})", "/count: below the minimum"},
      {R"({"name": "n", "items": []})", "/items: fewer than 1"},
      {R"({"name": "n", "items": [{"on": false}, {"on": false}, {"on": false}]})",
       "/items: more than 2"},
      {R"({"name": "n", "items": [{"on": true}]})", "/items/0: matches none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    const auto errors = validate_json(SCHEMA, json::parse(c.doc));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
  }
}

TEST(JsonSchema, UncheckedKeywordsAndReferencesAreReported) {
  // prefixItems came after draft 7: valijson would pass it over.
  const auto a = validate_json(json::parse(R"({"prefixItems": [{"type": "string"}]})"), json(1));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_NE(a[0].find("'prefixItems'"), std::string::npos);
  const auto b = validate_json(json::parse(R"({"$ref": "#/$defs/none"})"), json(1));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NE(b[0].find("#/$defs/none points to nothing"), std::string::npos) << b[0];
}

}  // namespace
}  // namespace granul
