// The headline figures of a run as JSON and CSV, for notebooks and spreadsheets: per reflection
// the unfolded breadths, centroid and coefficients kept, per integral-breadth case the size and
// strain of its line, per Warren-Averbach subset its effective size, strains and tables.
// results.schema.json beside this file describes the JSON.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "control/run_state.h"

namespace granul {

constexpr int RESULTS_FORMAT = 1;  // version of the JSON layout
// The CSV's columns: numbers go to `value` (with their unit), texts to `text`.
constexpr const char* RESULTS_CSV_HEADING = "group,id,quantity,index,value,unit,text,warnings\n";

// The shortest decimal that reads back as the same float, as a JSON number; null when the value
// is not finite (JSON has no infinity).
nlohmann::ordered_json json_number(float v);

// h, k and l of a 12-character label, or null when it is not three integers.
nlohmann::ordered_json hkl_of(const std::string& label);

// A file name field without its blanks and without the pattern files' extension.
std::string pattern_stem(const std::string& field);

// The output name of a run: the reference name followed by the broadened name ("LAB6LAB6NC").
std::string run_name(const RunState& rs);

// The figures of a run from its results record and the names and titles of its files.
nlohmann::ordered_json results_json(const RunState& rs);

// The same figures as a CSV table of one figure per row.
std::string results_csv(const nlohmann::ordered_json& doc);

// Writes `base`.json and `base`.csv, each whole or not at all (under a temporary name first);
// throws WriteError naming a file it cannot write.
void write_results_files(const nlohmann::ordered_json& doc, const std::filesystem::path& base);

// The call at the end of a completed `granul run` or batch job: NAME.json and NAME.csv in the
// folder of the run's output files (empty: the working directory), written as above.
void write_run_results(const RunState& rs, const std::filesystem::path& folder);

}  // namespace granul
