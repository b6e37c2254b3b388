// The end-of-run summary, made from the run's results record.
#include "results/run_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "control/attach.h"
#include "results/results_json.h"

namespace granul {

namespace {

// Turns the results record of a run into text for a person: headline figures, then warnings, then
// the paths of the report and of the page to open. run_summary puts the lines of headline_lines
// and warning_lines together, and warnings_field joins the same warning lines into one field, so
// the two agree in wording and order. The record is only read and nothing is kept between calls,
// so it must be complete before the first one.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  // A blank text has to leave here, because substr from npos would throw.
  if (first == std::string::npos) return "";
  // For "  1 0 0 " the first non-blank is at 2 and the last at 6, so 6 - 2 + 1 = 5 characters are
  // kept.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string figure(float v, const char* format, const char* unit = "") {
  if (!std::isfinite(v)) return "none";
  char text[48];
  std::snprintf(text, sizeof text, format, static_cast<double>(v));
  return text + std::string(unit);
}

// "1 1 0" for a label of three indices, else the label trimmed.
std::string label_name(const std::string& label) {
  const nlohmann::ordered_json hkl = hkl_of(label);
  if (!hkl.is_array()) return trimmed(label);
  return std::to_string(hkl[0].get<int>()) + " " + std::to_string(hkl[1].get<int>()) + " " +
         std::to_string(hkl[2].get<int>());
}

// The prefix ends in ": " so that the warning's text can follow directly; a warning of the whole
// run gets an empty prefix.
std::string place_name(const RunState& rs, WarningPlace p) {
  switch (p.scope) {
    case WarningScope::REFLECTION:
      // Only a number from 1 to MAXREF may index LABELS; one outside, such as 0, is printed as it
      // is: "reflection 0: ".
      if (p.number >= 1 && p.number <= MAXREF) {
        return "reflection " + label_name(rs.EMERGC.LABELS(p.number, 1)) + ": ";
      }
      return "reflection " + std::to_string(p.number) + ": ";
    case WarningScope::CASE:
      return "case " + std::to_string(p.number) + ": ";
    case WarningScope::SUBSET:
      return "subset " + std::to_string(p.number) + ": ";
    case WarningScope::RUN:
      break;
  }
  return "";
}

std::string members_of(const SubsetResult& s) {
  std::string names;
  for (const std::string& m : s.members) {
    if (!names.empty()) names += ", ";
    names += label_name(m);
  }
  return names;
}

std::string report_name(const RunState& rs) {
  return output_files(pattern_stem(rs.FILNAM.FNREF), pattern_stem(rs.FILNAM.FNBRD))[0];
}

}  // namespace

// The flag names are matched here and again in flagged_figure, so a new flag needs a line in both,
// or its bare name is shown.
std::string flag_text(const std::string& flag) {
  if (flag == "negative_slope") return "epsilon is set to 0: the fitted slope is negative";
  if (flag == "intercept_not_positive") {
    return "<D> is set to 1.0E8 angstroms: the intercept is not positive";
  }
  if (flag == "flat_initial_slope") {
    return "the effective size is that of the shallowest slope taken (-1.0E-4 per angstrom): "
           "the initial slope of A(L) is flatter";
  }
  return flag;
}

std::string flagged_figure(const std::string& flag) {
  if (flag == "negative_slope") return "epsilon";
  if (flag == "intercept_not_positive") return "size";
  if (flag == "flat_initial_slope") return "effective_size";
  return flag;
}

std::vector<std::string> headline_lines(const RunResults& results) {
  std::vector<std::string> lines;
  for (const CaseResult& c : results.cases) {
    if (c.K != 1) continue;
    lines.push_back("case 1 " + trimmed(c.title) + ": <D> " + figure(c.D, "%.1f", " angstrom") +
                    ", epsilon " + figure(c.EPS, "%.4e"));
  }
  for (const SubsetResult& s : results.subsets) {
    lines.push_back("subset " + std::to_string(s.ISET) + " (" + members_of(s) +
                    "): effective size " + figure(s.DSIZE, "%.1f", " angstrom") +
                    ", average strain " + figure(s.average_strain, "%.4e"));
  }
  // Reached with no lines only when there is neither a case 1 nor a subset, so the result is never
  // empty; a case 1 with figures that are not finite still has its line.
  if (lines.empty()) {
    lines.emplace_back(
        "no size or strain: the instructions asked for neither case 1 nor a "
        "Warren-Averbach subset");
  }
  return lines;
}

std::vector<std::string> warning_lines(const RunState& rs) {
  struct Entry {
    WarningPlace place;
    std::string text;
  };
  std::vector<Entry> entries;
  // Recorded warnings go in before the flags, and the stable sort below keeps that order within
  // one place: a warning of case 2 stays ahead of a flag of case 2.
  for (const RunWarning& w : rs.results.warnings) entries.push_back({w.place, w.text});
  for (const CaseResult& c : rs.results.cases) {
    for (const std::string& f : c.flags)
      entries.push_back({{WarningScope::CASE, c.K}, flag_text(f)});
  }
  for (const SubsetResult& s : rs.results.subsets) {
    for (const std::string& f : s.flags) {
      entries.push_back({{WarningScope::SUBSET, s.ISET}, flag_text(f)});
    }
  }
  // The run's own first, then each reflection, case and subset with all of its lines together.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    // Scopes compare by the order of their enumerators in WarningScope, so rearranging that
    // enumeration rearranges the printed lines.
    return std::pair(a.place.scope, a.place.number) < std::pair(b.place.scope, b.place.number);
  });
  std::vector<std::string> lines;
  for (const Entry& e : entries) lines.push_back(place_name(rs, e.place) + e.text);
  return lines;
}

std::vector<std::string> run_summary(const RunState& rs, const std::filesystem::path& folder) {
  std::vector<std::string> lines = headline_lines(rs.results);
  for (const std::string& w : warning_lines(rs)) lines.push_back("warning: " + w);
  lines.push_back("report: " + (folder / report_name(rs)).string());
  lines.push_back("open next: granul view " + (folder / run_name(rs)).string());
  return lines;
}

std::string warnings_field(const RunState& rs) {
  std::string field;
  for (const std::string& w : warning_lines(rs)) {
    if (!field.empty()) field += " | ";
    field += w;
  }
  return field;
}

}  // namespace granul
