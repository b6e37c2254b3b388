// A results file is checked against the schema compiled into the program, then against the
// report's stamp and the files it names, read again for their digest.
#include "view/results_check.h"

#include <filesystem>

#include "instrument/json_schema.h"
#include "platform/errors.h"
#include "results/results_schema.h"
#include "results/run_identity.h"

namespace granul {

using json = nlohmann::ordered_json;

namespace {

// Lets a results document through in two steps: checked_results parses and validates the text,
// then identity_mismatch compares the document's run object with a report heading and with files
// on disk. The second step reports its first difference as a phrase, so an empty string means a
// match. identify_report works the other way: it writes the stamp, file list and digest that
// identity_mismatch reads, with the report itself as the one input file.
const nlohmann::json& results_schema() {
  static const nlohmann::json schema = nlohmann::json::parse(RESULTS_SCHEMA);
  return schema;
}

// A missing member and one that is not a string both come back empty, so the caller cannot tell
// them apart.
std::string text_of(const json& run, const char* key) {
  const auto it = run.find(key);
  return it != run.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

json checked_results(const std::string& text, const std::string& path) {
  nlohmann::json plain;
  try {
    plain = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw InputError(path + ": not a results file: " + e.what());
  }
  const std::vector<std::string> faults = validate_json(results_schema(), plain);
  if (!faults.empty()) {
    throw InputError(path + ": not a results file of this program (" +
                     std::to_string(faults.size()) +
                     " faults against its schema), the first: " + faults.front());
  }
  return json::parse(text);  // again, keeping the order of the members for the page
}

std::string identity_mismatch(const json& doc, const ReportHeading& heading) {
  const json& run = doc.at("run");
  const std::string stamp = text_of(run, "stamp");
  const std::string digest = text_of(run, "input_digest");
  // Tested before the comparisons, since an empty stamp would otherwise equal an empty one in the
  // heading.
  if (stamp.empty() || digest.empty()) return "it carries no stamp and digest of its run";
  if (stamp != heading.stamp) {
    return "its run is stamped " + quoted(stamp) + ", the report " + quoted(heading.stamp);
  }
  for (const auto& [key, typed] : {std::pair{"reference_file", heading.reference_file},
                                   std::pair{"broadened_file", heading.broadened_file}}) {
    if (text_of(run, key) != typed) {
      return "its " + std::string(key) + " is " + quoted(text_of(run, key)) + ", the report's " +
             quoted(typed);
    }
  }
  const std::vector<std::string> files = run.value("input_files", std::vector<std::string>());
  for (const std::string& file : files) {
    std::error_code ec;
    // With the error code a failed file query does not throw; it counts as a file that is gone.
    if (!std::filesystem::is_regular_file(file, ec)) return "its input file " + file + " is gone";
  }
  const std::string now = files_digest(files).value_or("(unreadable)");
  if (now != digest) {
    return "its input files have changed since it was written (digest " + digest + ", now " + now +
           ")";
  }
  return "";
}

void identify_report(json& doc, const ReportHeading& heading, const std::string& report_path) {
  json& run = doc["run"];
  run["stamp"] = heading.stamp;
  run["input_files"] = recorded_paths({report_path});
  // If no digest can be made the member is left empty, which identity_mismatch rejects as carrying
  // no digest.
  run["input_digest"] = files_digest({report_path}).value_or("");
}

}  // namespace granul
