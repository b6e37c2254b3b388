// `granul view` shows a run's results file only with the report of that run and the files it
// read as they are; else it reads the figures from the report and says so; a results file that
// does not follow the schema is refused with its first fault; warnings never read as rows.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "view/view_support.h"

namespace granul::test {
namespace {

using json = nlohmann::json;

const std::string JSON_FILE = std::string(EXAMPLE_NAME) + ".json";

void edit_json(const RunFolder& f, const std::function<void(json&)>& change) {
  json doc = json::parse(file_text(f / JSON_FILE));
  change(doc);
  f.write(JSON_FILE, {doc.dump(2)});
}

std::string page_of(const RunFolder& f) {
  return file_text(f / (std::string(EXAMPLE_NAME) + ".html"));
}

TEST(ResultsCheck, TheRunsOwnResultsAreShownWithoutANote) {
  const auto f = tool_example_run();
  const RunResult r = run_tool(f->path(), {"view", EXAMPLE_NAME});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_NE(page_of(*f).find("written by the run."), std::string::npos);
}

TEST(ResultsCheck, ResultsOfAnotherRunGiveWayToTheReport) {
  struct Case {
    const char* what;
    std::function<void(const RunFolder&)> change;
    const char* said;
  };
  const Case cases[] = {
      {"a later report of the same name",
       [](const RunFolder& f) {
         std::vector<std::string> report = f.lines(std::string(EXAMPLE_NAME) + ".GPN");
         for (std::string& line : report) {
           if (line.rfind(" Run.... ", 0) == 0) line = " Run.... 23:59:59 31/DEC/26 ";
         }
         f.write(std::string(EXAMPLE_NAME) + ".GPN", report);
       },
       "the report '23:59:59 31/DEC/26'"},
      {"an instruction file edited since",
       [](const RunFolder& f) {
         std::vector<std::string> ins = f.lines("LAB6.GIN");
         ins.insert(ins.begin(), "* edited after the run");
         f.write("LAB6.GIN", ins);
       },
       "have changed since it was written"},
      {"a pattern file gone", [](const RunFolder& f) { fs::remove(f / "LAB6NC.IDL"); },
       "LAB6NC.IDL is gone"},
      {"results without a stamp",
       [](const RunFolder& f) { edit_json(f, [](json& d) { d["run"].erase("stamp"); }); },
       "carries no stamp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto f = tool_example_run();
    c.change(*f);
    const std::string results = file_text(*f / JSON_FILE);
    const RunResult r = run_tool(f->path(), {"view", EXAMPLE_NAME});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.errors.find(JSON_FILE + " is not of this report's run"), std::string::npos)
        << r.errors;
    EXPECT_NE(r.errors.find(c.said), std::string::npos) << r.errors;
    EXPECT_NE(page_of(*f).find("is of another run"), std::string::npos);
    EXPECT_EQ(file_text(*f / JSON_FILE), results);  // the run's file stays as it was
  }
}

TEST(ResultsCheck, AResultsFileOutsideTheSchemaIsRefusedWithItsFirstFault) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* fault;
  };
  const Case cases[] = {
      {"a later format", [](json& d) { d["format"] = 2; }, "/format"},
      {"a breadth as text", [](json& d) { d["reflections"][2]["fwhm"] = "wide"; },
       "/reflections/2/fwhm"},
      {"a digest of another kind", [](json& d) { d["run"]["input_digest"] = "md5:00"; },
       "/run/input_digest"},
  };
  const auto f = tool_example_run();
  const std::string results = file_text(*f / JSON_FILE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f->write(JSON_FILE, {results});
    edit_json(*f, c.change);
    const RunResult r = run_tool(f->path(), {"view", EXAMPLE_NAME});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find(JSON_FILE + ": not a results file"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("the first: " + std::string(c.fault)), std::string::npos) << r.errors;
    EXPECT_FALSE(f->exists(std::string(EXAMPLE_NAME) + ".html"));
  }
}

// The warnings the unfolding writes about a reflection, which hold " UNF" where the breadth
// table's rows hold it, among the lines of a real report.
TEST(ResultsCheck, WarningsAboutAnUnfoldedProfileAreNotRows) {
  const auto f = classic_example_run();
  const std::string report_name = std::string(EXAMPLE_NAME) + ".GPN";
  std::vector<std::string> report = f->lines(report_name);
  const auto row = std::find_if(report.begin(), report.end(), [](const std::string& l) {
    return l.size() > 18 && l.compare(14, 4, " UNF") == 0;
  });
  ASSERT_NE(row, report.end());
  report.insert(row, {" WARNING - THE UNFOLDED PROFILE OF    1   0   0 IS NOT FINITE: IT IS SET "
                      "TO ZERO.",
                      " WARNING - THE UNFOLDED PROFILE OF (   1   1   0) IS ZERO AT ITS ORIGIN: IT "
                      "IS LEFT AS IT IS."});
  f->write(report_name, report);
  const RunResult r = run_tool(f->path(), {"view", EXAMPLE_NAME});
  ASSERT_EQ(r.status, 0) << r.errors;
  // The example's six reflections, no more.
  EXPECT_EQ(json::parse(file_text(*f / JSON_FILE))["reflections"].size(), 6u);
}

}  // namespace
}  // namespace granul::test
