// A table of the page with a link that saves it as CSV: the CSV rides in a data: URI, so the
// page needs no script and no server to hand it over.
#pragma once

#include <string>
#include <vector>

namespace granul {

struct TableCell {
  std::string html;  // as the page shows it, already escaped
  std::string csv;   // plain text; quoted in the CSV when it must be
  bool number = false;
};

struct PageTable {
  std::string id;  // of the table element, and the CSV's file name after the run's name
  std::vector<std::string> heads_html, heads_csv;
  std::vector<std::vector<TableCell>> rows;
};

// The table, then the download link "NAME-ID.csv".
std::string page_table_html(const PageTable& table, const std::string& name);

// The CSV text: the heads, then one line per row.
std::string page_table_csv(const PageTable& table);

// A data: URI of CSV text, its bytes percent-encoded where a URI needs it.
std::string csv_data_uri(const std::string& csv);

// A number as the CSV holds it (shortest text that reads back the same), empty for NaN.
std::string csv_number(double v);

}  // namespace granul
