// A page table and its CSV link: texts that need quoting are quoted, and the data: URI carries
// the CSV's bytes exactly, UTF-8 included.
#include "view/page_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace granul {
namespace {

// Reads a data URI back to bytes, starting after the first comma. Each %XX becomes one byte, so a
// two-byte UTF-8 letter is rebuilt from two escapes; other characters pass unchanged.
std::string decoded(const std::string& uri) {
  std::string text;
  for (std::size_t i = uri.find(',') + 1; i < uri.size(); ++i) {
    if (uri[i] == '%') {
      text += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
      // Skips the two hex digits; the loop's own increment then passes the percent sign.
      i += 2;
    } else {
      text += uri[i];
    }
  }
  return text;
}

TEST(PageTable, TheCsvQuotesWhatItMustAndTheLinkCarriesItWhole) {
  PageTable t;
  t.id = "spread";
  t.heads_html = {"figure", "value (&#197;)"};
  t.heads_csv = {"figure", "value"};
  t.rows = {{{"a, b", "a, b"}, {"1.5", "1.5", true}},
            {{"say &quot;x&quot;", "say \"x\""}, {"&#8212;", "", true}},
            {{"211 &#197;", "211 \u00c5"}, {"2", "2", true}}};
  const std::string csv = page_table_csv(t);
  // The comma forces quotes, inner quotes are doubled, the empty CSV text leaves nothing after its
  // comma, and the last record also ends in CRLF.
  EXPECT_EQ(csv, "figure,value\r\n\"a, b\",1.5\r\n\"say \"\"x\"\"\",\r\n211 \u00c5,2\r\n");
  const std::string uri = csv_data_uri(csv);
  EXPECT_EQ(uri.rfind("data:text/csv;charset=utf-8,", 0), 0u);
  // The prefix is 28 characters long and ends in a comma, which would itself match if the search
  // began earlier.
  EXPECT_EQ(uri.find_first_of(" \",\r\n<>&#", 28), std::string::npos) << uri;
  EXPECT_EQ(decoded(uri), csv);
  const std::string html = page_table_html(t, "RUN");
  EXPECT_NE(html.find("<table id=\"spread\">"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"n\">&#8212;</td>"), std::string::npos);
  EXPECT_NE(html.find("download=\"RUN-spread.csv\" href=\"" + uri + "\""), std::string::npos);
}

TEST(PageTable, NumbersReadBackAsTheyWereAndNaNIsEmpty) {
  // Equality is exact: the last value has 17 significant digits, so rounding it to fewer would
  // fail.
  for (const double v : {0.1, 211.5, 1e-6, -3.0, 0.33505483299473965})
    EXPECT_EQ(std::stod(csv_number(v)), v) << csv_number(v);
  EXPECT_EQ(csv_number(std::nan("")), "");
}

}  // namespace
}  // namespace granul
