// The rows "1X A12 1X A3 F7.2 F9.2 2X F6.3 3X F6.3 39X F6.3" that follow each breadth heading.
#include "view/pair_breadths.h"

#include <algorithm>
#include <limits>

#include "platform/fixed_format.h"

namespace granul {

namespace {

const std::string HEADING = "    REFLECTION    2THETA REL AREA INT-BRED";

// A field of asterisks (a number too wide for its columns) reads as NaN.
double number(FieldReader& f, const std::string& line, int w, int d, const char* field) {
  const std::size_t at = static_cast<std::size_t>(f.column() - 1);
  if (line.substr(at, static_cast<std::size_t>(w)).find('*') != std::string::npos) {
    f.X(w);
    return std::numeric_limits<double>::quiet_NaN();
  }
  return f.F(w, d, field);
}

ProfileRow read_row(const std::string& text, const std::string& source, int line_number) {
  const std::string line = pad(text, std::max<std::size_t>(text.size(), 100));
  FieldReader f(line, source, line_number);
  f.X(18);  // the label and the kind, already read
  ProfileRow r;
  r.two_theta = number(f, line, 7, 2, "2THETA");
  r.area = number(f, line, 9, 2, "REL AREA");
  f.X(2);
  r.integral_breadth = number(f, line, 6, 3, "INT-BRED");
  f.X(3);
  r.fwhm = number(f, line, 6, 3, "FWHM");
  f.X(39);
  r.second_moment = number(f, line, 6, 3, "SEC-MOM");
  return r;
}

}  // namespace

std::map<std::string, PairBreadths> pair_breadths(const std::vector<std::string>& report,
                                                  const std::string& source) {
  std::map<std::string, PairBreadths> rows;
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (report[i].compare(0, HEADING.size(), HEADING) != 0) continue;
    for (std::size_t k = i + 1; k < report.size() && k <= i + 2; ++k) {
      const std::string& line = report[k];
      if (line.size() < 18 || line[0] != ' ' || line[13] != ' ') break;
      const std::string kind = line.substr(14, 3);
      if (kind != "REF" && kind != "BRO") break;
      const ProfileRow row = read_row(line, source, static_cast<int>(k) + 1);
      PairBreadths& pair = rows[line.substr(1, 12)];
      (kind == "REF" ? pair.reference : pair.broadened) = row;
    }
  }
  return rows;
}

}  // namespace granul
