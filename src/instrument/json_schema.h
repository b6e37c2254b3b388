// JSON Schema validation (valijson, the keywords of draft 7, which the later drafts keep with
// the same meaning; "$ref" may point into "$defs"). A keyword that only later drafts have is
// reported rather than passed over, so a schema cannot use more than is checked.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace granul {

// Every violation as "PATH: what is wrong" (PATH in JSON-pointer form, "" the document); empty
// when the document is valid.
std::vector<std::string> validate_json(const nlohmann::json& schema, const nlohmann::json& doc);

}  // namespace granul
