// The schema validator: each keyword refuses what breaks it, with the path, and a keyword it
// does not check is reported rather than ignored.
#include "instrument/json_schema.h"

#include <gtest/gtest.h>

#include "instrument/instrument_model.h"

namespace granul {
namespace {

using nlohmann::json;

// Just name and items are required, so a document that breaks one rule can stay short. The two
// item forms are told apart by the constant value of "on": {"on": false} fits the second alone,
// and {"on": true} needs an x to fit the first.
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
  // Several values sit exactly on a limit that still counts as valid: a name of one character,
  // size 10 at its maximum, count 0 at its minimum and two items, the most allowed.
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
  // Each document breaks a single rule and is otherwise valid, with {"on": false} as the shortest
  // valid item. The path of the root is empty, so a fault of the whole object starts with ": ".
  // Size 0 is refused where count 0 would pass, because its minimum is exclusive.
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
    // An empty list must end the test here, since errors[0] below would read past it.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
  }
}

TEST(JsonSchema, UncheckedKeywordsAndReferencesAreReported) {
  // prefixItems came after draft 7: valijson would pass it over.
  const auto a = validate_json(json::parse(R"({"prefixItems": [{"type": "string"}]})"), json(1));
  // The document is the number 1, which prefixItems does not constrain as it concerns arrays; the
  // one error can come just from the keyword itself.
  ASSERT_EQ(a.size(), 1u);
  EXPECT_NE(a[0].find("'prefixItems'"), std::string::npos);
  const auto b = validate_json(json::parse(R"({"$ref": "#/$defs/none"})"), json(1));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NE(b[0].find("#/$defs/none points to nothing"), std::string::npos) << b[0];
}

// A model of three used reflections, as granul instrument writes one.
json small_model() {
  InstrumentModel m;
  m.file = "std.xy";
  m.cell = make_cell({4.0});
  m.scan_lo = 20;
  m.scan_hi = 90;
  m.radiation = {1.5405929, 1.5444274, 0.5};
  m.points = 300;
  m.parameters = 20;
  for (int h = 1; h <= 3; ++h) {
    ModelReflection r;
    r.hkl = {h, 0, 0};
    // The positions are 22.2, 44.4 and 66.6 degrees, each in the middle of a window 2 degrees
    // wide. Three windows of 100 points make up the 300 points of the model.
    r.bragg = r.position = 22.2 * h;
    r.lo = r.position - 1;
    r.hi = r.position + 1;
    r.points = 100;
    m.reflections.push_back(r);
  }
  return json::parse(model_json(m));
}

TEST(JsonSchema, FaultsOfAModelNameTheirPlace) {
  const json schema = json::parse(model_schema_text());
  // The untouched model must follow the schema, or the errors below could not be put down to the
  // change made.
  ASSERT_TRUE(validate_json(schema, small_model()).empty());
  struct Case {
    const char* name;
    void (*change)(json&);
    // The whole list is compared, so a further error caused by the same change fails the case as
    // well.
    std::vector<std::string> errors;  // all of them, in order
  };
  const Case cases[] = {
      {"a ratio without ka2",
       [](json& j) { j["radiation"].erase("ka2"); },
       {"/radiation: 'ka2' is missing"}},
      {"no ka2 and ratio 0",
       [](json& j) {
         // Both edits are needed: with the ratio left at 0.5, as in the case before, the missing
         // ka2 is an error.
         j["radiation"].erase("ka2");
         j["radiation"]["ratio"] = 0;
       },
       {}},
      {"stripped without ka2",
       [](json& j) {
         // The ratio of 0 alone would excuse the missing ka2; the stripped flag makes it required
         // again.
         j["radiation"].erase("ka2");
         j["radiation"]["ratio"] = 0;
         j["standard"]["ka2_stripped"] = true;
       },
       {"/radiation: 'ka2' is missing"}},
      // The form of a reflection follows from "used": only the faults of that form are named.
      {"a used reflection without its rwp",
       [](json& j) { j["reflections"][1].erase("rwp"); },
       {"/reflections/1: 'rwp' is missing"}},
      {"a left-out one without its reason",
       [](json& j) {
         // The whole reflection is replaced, not just its flag, so that none of the fields of a
         // used one remain and the reason is the single thing missing.
         j["reflections"][2] = {{"hkl", {3, 0, 0}}, {"bragg_two_theta", 66.6}, {"used", false}};
       },
       {"/reflections/2: 'reason' is missing"}},
      {"a negative width",
       [](json& j) { j["reflections"][0]["law"]["gauss_fwhm"] = -0.1; },
       {"/reflections/0/law/gauss_fwhm: below the minimum 0, found -0.1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json doc = small_model();
    c.change(doc);
    EXPECT_EQ(validate_json(schema, doc), c.errors);
  }
}

}  // namespace
}  // namespace granul
