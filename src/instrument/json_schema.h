// A validator for the part of JSON Schema (draft 2020-12) that the program's schemas use: type,
// properties, required, additionalProperties (true or false), items, minItems, maxItems, enum,
// const, minimum, maximum, exclusiveMinimum, minLength, oneOf and "$ref" to "#/$defs/NAME".
// Any other keyword (other than the annotations title, description, $schema, $id, $comment and
// $defs) is reported, so a schema cannot use more than is checked.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace granul {

// Every violation as "PATH: what is wrong" (PATH in JSON-pointer form, "" the document); empty
// when the document is valid.
std::vector<std::string> validate_json(const nlohmann::json& schema, const nlohmann::json& doc);

}  // namespace granul
