// Tables and their CSV links.
#include "view/page_table.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "results/csv_field.h"
#include "view/svg_figure.h"

namespace granul {

// Turns a table of prepared cells into HTML followed by a link that holds the same table as CSV.
// page_table_html writes the rows, has page_table_csv make the text and csv_data_uri pack it into
// the link. Cell and heading HTML is inserted unescaped, so callers must escape it beforehand.
// Numbers that are not finite become empty fields.
std::string csv_number(double v) { return std::isfinite(v) ? nlohmann::json(v).dump() : ""; }

std::string page_table_csv(const PageTable& t) {
  std::string csv;
  // Headings and rows share this writer; `text_of` picks the text of a cell. Lines end in CR LF,
  // the usual CSV line end.
  const auto line = [&csv](const auto& cells, auto text_of) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) csv += ',';
      append_csv_field(csv, text_of(cells[i]));
    }
    csv += "\r\n";
  };
  line(t.heads_csv, [](const std::string& h) -> const std::string& { return h; });
  for (const std::vector<TableCell>& row : t.rows)
    line(row, [](const TableCell& c) -> const std::string& { return c.csv; });
  return csv;
}

std::string csv_data_uri(const std::string& csv) {
  static const char* const HEX = "0123456789ABCDEF";
  std::string uri = "data:text/csv;charset=utf-8,";
  for (const char ch : csv) {
    // char may be signed, and a byte above 127 would then give a negative index into HEX. A comma,
    // 0x2C, becomes "%2C".
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += ch;
    } else {
      uri += '%';
      uri += HEX[c >> 4];
      uri += HEX[c & 15];
    }
  }
  return uri;
}

std::string page_table_html(const PageTable& t, const std::string& name) {
  std::string s = "<table id=\"" + escape_xml(t.id) + "\">\n<tr>";
  for (const std::string& h : t.heads_html) s += "<th>" + h + "</th>";
  s += "</tr>\n";
  for (const std::vector<TableCell>& row : t.rows) {
    s += "<tr>";
    for (const TableCell& c : row)
      s += std::string(c.number ? "<td class=\"n\">" : "<td>") + c.html + "</td>";
    s += "</tr>\n";
  }
  const std::string file = name + "-" + t.id + ".csv";
  s += "</table>\n<p class=\"csv\"><a class=\"csv\" data-table=\"" + escape_xml(t.id) +
       "\" download=\"" + escape_xml(file) + "\" href=\"" + csv_data_uri(page_table_csv(t)) +
       "\">Download this table as " + escape_xml(file) + "</a></p>\n";
  return s;
}

}  // namespace granul
