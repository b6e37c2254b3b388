// Whether a results file may be shown with a report: it must follow the results schema, and
// carry the stamp of the report's run and the digest of the files that run read, as they are.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "view/report_reader.h"

namespace granul {

// The results file `path` holding `text`, parsed; throws InputError naming the file and quoting
// its first fault when it is not JSON or does not follow the schema.
nlohmann::ordered_json checked_results(const std::string& text, const std::string& path);

// Why the figures of `doc` are not those of the report with `heading`; empty when they are.
std::string identity_mismatch(const nlohmann::ordered_json& doc, const ReportHeading& heading);

// Gives figures read from a report the identity of that report: its stamp, its path and the
// digest of its bytes.
void identify_report(nlohmann::ordered_json& doc, const ReportHeading& heading,
                     const std::string& report_path);

}  // namespace granul
