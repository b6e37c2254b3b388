// The schema-subset validator.
#include "instrument/json_schema.h"

#include <set>

namespace granul {

namespace {

using nlohmann::json;

// Walks a schema and a document side by side and collects violations instead of stopping at the
// first. Validator::check is the centre of the recursion: object and array call it for children
// with a longer path, and a $ref leads back to it at the same path. Errors gather in one vector
// per Validator, and one_of gives each form a Validator of its own so that a rejected form leaves
// no errors behind. The root schema is kept for looking up $defs at any depth.
std::string quote(const std::string& s) { return std::string(1, '\'').append(s).append(1, '\''); }

const std::set<std::string> ANNOTATIONS = {"title", "description", "$schema",
                                           "$id",   "$comment",    "$defs"};
// A name listed here is no longer reported as unchecked, so it may be added only together with
// code that checks it.
const std::set<std::string> KEYWORDS = {
    "type",      "properties", "required", "additionalProperties",
    "items",     "minItems",   "maxItems", "enum",
    "const",     "minimum",    "maximum",  "exclusiveMinimum",
    "minLength", "oneOf",      "$ref"};

class Validator {
 public:
  explicit Validator(const json& root) : root_(root) {}

  void check(const json& s, const json& d, const std::string& path) {
    if (!s.is_object()) return fail(path, "the schema here is not an object");
    // An unknown keyword is itself an error, but checking goes on with the known ones.
    for (const auto& [key, value] : s.items()) {
      if (!KEYWORDS.count(key) && !ANNOTATIONS.count(key))
        fail(path, "the schema uses " + quote(key) + ", which this validator does not check");
    }
    // Does not replace the keywords beside it: they are checked as well, on the same value.
    if (s.contains("$ref")) check(resolve(s["$ref"], path), d, path);
    // Stops here on a wrong type, which spares the reader follow-up errors from the keywords
    // below.
    if (s.contains("type") && !type_matches(s["type"], d))
      return fail(path, "expected " + s["type"].dump() + ", found " + kind(d));
    if (s.contains("const") && d != s["const"]) fail(path, "expected " + s["const"].dump());
    if (s.contains("enum") && !in_enum(s["enum"], d)) fail(path, "not one of " + s["enum"].dump());
    numbers(s, d, path);
    if (s.contains("minLength") && d.is_string() &&
        d.get<std::string>().size() < s["minLength"].get<std::size_t>())
      fail(path, "shorter than " + s["minLength"].dump() + " characters");
    if (d.is_object()) object(s, d, path);
    if (d.is_array()) array(s, d, path);
    if (s.contains("oneOf")) one_of(s["oneOf"], d, path);
  }

  std::vector<std::string> errors;

 private:
  void fail(const std::string& path, const std::string& what) {
    errors.push_back(path + ": " + what);
  }

  const json& resolve(const json& ref, const std::string& path) {
    // Gives the failure paths something to return by reference. An empty schema accepts any value,
    // so the bad $ref is the one error reported.
    static const json nothing = json::object();
    const std::string prefix = "#/$defs/";
    if (!ref.is_string() || ref.get<std::string>().rfind(prefix, 0) != 0) {
      fail(path, "unsupported $ref " + ref.dump());
      return nothing;
    }
    const std::string name = ref.get<std::string>().substr(prefix.size());
    // Looked up before indexing, because operator[] on a const json must not be given a missing
    // key.
    if (!root_.contains("$defs") || !root_["$defs"].contains(name)) {
      fail(path, "$ref to an undefined " + name);
      return nothing;
    }
    return root_["$defs"][name];
  }

  // The library's type_name says "number" for integers too, so they are named separately to make a
  // type message clear.
  static std::string kind(const json& d) {
    if (d.is_number_integer()) return "integer";
    return d.type_name();
  }

  // "number" takes integers as well; an unknown type name matches nothing.
  static bool one_type(const std::string& t, const json& d) {
    if (t == "object") return d.is_object();
    if (t == "array") return d.is_array();
    if (t == "string") return d.is_string();
    if (t == "boolean") return d.is_boolean();
    if (t == "null") return d.is_null();
    if (t == "number") return d.is_number();
    if (t == "integer") return d.is_number_integer();
    return false;
  }

  // The type is a single name or an array of alternatives, of which one match is enough.
  static bool type_matches(const json& t, const json& d) {
    if (t.is_string()) return one_type(t.get<std::string>(), d);
    for (const json& x : t) {
      if (x.is_string() && one_type(x.get<std::string>(), d)) return true;
    }
    return false;
  }

  static bool in_enum(const json& e, const json& d) {
    for (const json& x : e) {
      // The library compares numbers by value, so 1 equals 1.0 here.
      if (x == d) return true;
    }
    return false;
  }

  // minimum and maximum include their bound and exclusiveMinimum does not: 0 passes "minimum": 0
  // but fails "exclusiveMinimum": 0.
  void numbers(const json& s, const json& d, const std::string& path) {
    if (!d.is_number()) return;
    const double v = d.get<double>();
    if (s.contains("minimum") && v < s["minimum"].get<double>())
      fail(path, "below the minimum " + s["minimum"].dump());
    if (s.contains("maximum") && v > s["maximum"].get<double>())
      fail(path, "above the maximum " + s["maximum"].dump());
    if (s.contains("exclusiveMinimum") && !(v > s["exclusiveMinimum"].get<double>()))
      fail(path, "not above " + s["exclusiveMinimum"].dump());
  }

  void object(const json& s, const json& d, const std::string& path) {
    if (s.contains("required")) {
      for (const json& r : s["required"]) {
        const std::string name = r.get<std::string>();
        if (!d.contains(name)) fail(path, quote(name) + " is missing");
      }
    }
    // Falls back to an empty object, so that a schema without properties treats every member as
    // undeclared. Undeclared members pass unless additionalProperties is false.
    const json props = s.value("properties", json::object());
    for (const auto& [key, value] : d.items()) {
      if (props.contains(key)) {
        check(props[key], value, path + "/" + key);
      } else if (s.contains("additionalProperties") && s["additionalProperties"] == false) {
        fail(path, quote(key) + " is not allowed here");
      }
    }
  }

  void array(const json& s, const json& d, const std::string& path) {
    if (s.contains("minItems") && d.size() < s["minItems"].get<std::size_t>())
      fail(path, "fewer than " + s["minItems"].dump() + " items");
    if (s.contains("maxItems") && d.size() > s["maxItems"].get<std::size_t>())
      fail(path, "more than " + s["maxItems"].dump() + " items");
    if (!s.contains("items")) return;
    // Indices count from 0, so the second item of "/a" is reported at "/a/1".
    for (std::size_t i = 0; i < d.size(); ++i)
      check(s["items"], d[i], path + "/" + std::to_string(i));
  }

  // Exactly one form must accept the value. When none does, the errors of the first form are shown
  // as a hint, whichever form the document was meant to follow.
  void one_of(const json& options, const json& d, const std::string& path) {
    int matching = 0;
    std::vector<std::string> first_errors;
    for (const json& o : options) {
      Validator v(root_);
      v.check(o, d, path);
      if (v.errors.empty())
        ++matching;
      else if (first_errors.empty())
        first_errors = v.errors;
    }
    if (matching == 1) return;
    if (matching == 0) {
      fail(path, "matches none of its " + std::to_string(options.size()) + " forms");
      // Added directly instead of through fail, since these texts already carry their path.
      for (const std::string& e : first_errors) errors.push_back(std::string(2, ' ').append(e));
    } else {
      fail(path, "matches more than one of its forms");
    }
  }

  // A reference, so the schema must outlive the Validator and those made from it in one_of.
  const json& root_;
};

}  // namespace

std::vector<std::string> validate_json(const nlohmann::json& schema, const nlohmann::json& doc) {
  Validator v(schema);
  v.check(schema, doc, "");
  return v.errors;
}

}  // namespace granul
