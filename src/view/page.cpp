// The page, section by section; every text from the run's files is escaped.
#include "view/page.h"

#include <algorithm>

#include "formats/text.h"
#include "platform/fixed_format.h"
#include "results/run_summary.h"
#include "view/page_table.h"
#include "view/run_figures.h"
#include "view/svg_figure.h"

namespace granul {

using json = nlohmann::ordered_json;

namespace {

// Builds a run's page as one string of HTML, to which each section appends in turn. view_page
// fixes the order: heading, links, headline tables with their warnings, figures, report text. The
// string and the list of figures go down by reference, so the sections add to the same result.
// JSON items become rows in table(), which makes two texts for a cell, one for the page and one
// for the CSV download. The report and the plot blocks are dereferenced unchecked and must be set;
// the results and the two sets of scans may be null.
std::string trimmed(const std::string& text) { return std::string(trim(text, " ")); }

std::string esc(const std::string& text) { return escape_xml(text); }

// A figure as the report prints it, or a dash when it is missing.
std::string shown(const json& v, const char* layout) {
  if (v.is_number_integer() && layout[0] == 'I')
    return trimmed(format_line(layout, {v.get<int>()}));
  if (v.is_number()) return trimmed(format_line(layout, {v.get<float>()}));
  // Texts ignore the layout, so the A25 or A12 of a text column neither cuts nor pads it.
  if (v.is_string()) return esc(trimmed(v.get<std::string>()));
  return "&#8212;";
}

// Gives null when `item` is not an object or lacks the key. A loop over that null runs zero times,
// so callers walk optional flags and warnings without testing for them first.
json at(const json& item, const char* key) {
  return item.is_object() ? item.value(key, json()) : json();
}

// The style is inline so that the page needs no second file. Cells of class n use digits of equal
// width, which keeps columns of figures aligned; the print rules drop the download links and the
// fold-out's summary line, which do nothing on paper.
const char* const STYLE = R"(<style>
body{font-family:sans-serif;margin:24px auto;max-width:1100px;color:#222;padding:0 16px}
h1{font-size:24px;margin-bottom:4px}h2{font-size:19px;margin-top:32px;border-bottom:1px solid #ccc}
table{border-collapse:collapse;margin:8px 0 16px}td,th{border:1px solid #ccc;padding:3px 8px}
th{background:#f2f2f2;text-align:left}td.n{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
figure{margin:16px 0;page-break-inside:avoid}figcaption{font-size:13px;color:#555}
svg.granul-plot{max-width:100%;height:auto;border:1px solid #ddd}
pre{font-size:11px;line-height:1.2;overflow-x:auto;background:#fafafa;padding:8px}
.note{color:#a00}p.csv{margin:-10px 0 16px;font-size:13px}nav.contents{margin:8px 0 0}
svg.granul-chart{max-width:100%;height:auto;border:1px solid #ddd}div.legend svg{border:none}
.panels{display:grid;grid-template-columns:repeat(auto-fill,minmax(340px,1fr));gap:12px}
.panels figure{margin:0}.panels svg{display:block;width:100%}
.pairs figure{display:flex;flex-wrap:wrap;gap:8px;margin:12px 0}.pairs figcaption{width:100%}
@media print{summary{display:none}p.csv{display:none}}
</style>
)";

void heading(std::string& s, const PageInput& in) {
  const ReportHeading& h = in.heading;
  s += "<h1>GRANUL run " + esc(in.name) + "</h1>\n<table class=\"heading\">\n";
  s += "<tr><th></th><th>file</th><th>title</th><th>dated</th></tr>\n";
  s += "<tr><th>reference</th><td>" + esc(h.reference_file) + "</td><td>" +
       esc(trimmed(h.reference_title)) + "</td><td>" + esc(h.reference_date) + "</td></tr>\n";
  s += "<tr><th>broadened</th><td>" + esc(h.broadened_file) + "</td><td>" +
       esc(trimmed(h.broadened_title)) + "</td><td>" + esc(h.broadened_date) + "</td></tr>\n";
  s += "</table>\n<p>Run " + esc(h.stamp) + ".";
  // The note stands above the headline figures so that a reader knows of an early stop before
  // using them.
  if (!h.completed)
    s += " <span class=\"note\">The report does not end with RUN COMPLETED: the run stopped "
         "early.</span>";
  s += "</p>\n";
}

// Links to the sections the page holds.
void contents(std::string& s, const PageInput& in) {
  // A section is linked only when it can be there: without blocks figures() writes just a note,
  // and an empty list gives nothing to show. The null test on the results must come before they
  // are dereferenced.
  const auto has = [&in](const char* key) {
    return !in.blocks->empty() && in.results && in.results->contains(key) &&
           !(*in.results)[key].empty();
  };
  s += "<nav class=\"contents\"><a href=\"#summary\">Headline figures</a>";
  if (!in.blocks->empty()) s += " &#183; <a href=\"#reflections\">Reflections</a>";
  if (has("cases")) s += " &#183; <a href=\"#williamson-hall\">Williamson-Hall</a>";
  if (has("subsets")) s += " &#183; <a href=\"#warren-averbach\">Warren-Averbach</a>";
  if (has("spread")) s += " &#183; <a href=\"#spread\">Uncertainties</a>";
  s += " &#183; <a href=\"#report\">Report</a></nav>\n";
}

// `head` goes into the page as HTML without escaping, so special characters in it must already be
// entities. `key` is both the JSON field and the CSV heading.
struct Column {
  const char* head;
  const char* key;
  const char* layout;
};

// A mark beside a figure that stands at a bound rather than measured, saying why.
std::string flag_mark(const json& item, const std::string& key) {
  std::string mark;
  for (const json& f : at(item, "flags")) {
    // A flag marks the one column whose key flagged_figure gives for it. Two flags on the same
    // figure give two asterisks, each with its own text on hover.
    if (!f.is_string() || flagged_figure(f.get<std::string>()) != key) continue;
    mark += " <span class=\"flag\" title=\"" + esc(flag_text(f.get<std::string>())) + "\">*</span>";
  }
  return mark;
}

// A value in the CSV: numbers in full, texts as they are, nothing for a missing one.
std::string csv_text(const json& v) {
  // dump keeps the digits that the layout rounds away on the page. Text is left unescaped because
  // it goes to the CSV, not to HTML.
  if (v.is_number()) return v.dump();
  return v.is_string() ? trimmed(v.get<std::string>()) : "";
}

// With no items there is neither a table nor a download link, just the `empty` sentence. `id`
// names the table element and also forms part of the CSV's file name.
void table(std::string& s, const PageInput& in, const char* id, const json& items,
           const std::vector<Column>& columns, const char* empty) {
  if (!items.is_array() || items.empty()) {
    s += "<p>" + std::string(empty) + "</p>\n";
    return;
  }
  PageTable t;
  t.id = id;
  for (const Column& c : columns) {
    t.heads_html.push_back(c.head);
    t.heads_csv.push_back(c.key);
  }
  for (const json& item : items) {
    std::vector<TableCell>& row = t.rows.emplace_back();
    for (const Column& c : columns) {
      json v = at(item, c.key);
      // The list is joined into one text, such as "1 1 0, 2 0 0", because shown() and csv_text()
      // treat an array as a missing value. A member that is not a string makes get throw.
      if (std::string(c.key) == "members" && v.is_array()) {
        std::string names;
        for (const json& m : v)
          names += (names.empty() ? "" : ", ") + trimmed(m.get<std::string>());
        v = names;
      }
      // The flag mark goes into the HTML alone, so the CSV field stays a plain value. The last
      // item aligns numbers to the right; a null is shown as a dash and is not a number.
      row.push_back({shown(v, c.layout) + flag_mark(item, c.key), csv_text(v), v.is_number()});
    }
  }
  s += page_table_html(t, in.name);
}

// An item as the lists name it: a reflection by its indices ("1 1 0"), else by `id`.
std::string item_name(const json& item, const char* id) {
  // The indices win over `id` when there are exactly three of them. Otherwise a text is trimmed
  // and a number is written out, so case 3 is named "3".
  const json hkl = at(item, "hkl");
  if (hkl.is_array() && hkl.size() == 3) {
    return hkl[0].dump() + " " + hkl[1].dump() + " " + hkl[2].dump();
  }
  const json name = at(item, id);
  return name.is_string() ? trimmed(name.get<std::string>()) : name.dump();
}

// The warnings and flags of a table's items (or of the run as a whole, `kind` empty), as a
// list under the figures they concern.
void warning_list(std::string& s, const json& items, const std::string& kind, const char* id) {
  std::string entries;
  for (const json& item : items) {
    // The prefix tells a list entry which item it concerns, as in "case 3: ". With an empty `kind`
    // the entry concerns the whole run and has no prefix.
    const std::string who = kind.empty() ? "" : kind + " " + item_name(item, id) + ": ";
    for (const json& f : at(item, "flags")) {
      if (f.is_string()) entries += "<li>" + esc(who + flag_text(f.get<std::string>())) + "</li>\n";
    }
    for (const json& w : at(item, "warnings")) {
      const json text = at(w, "text");
      if (text.is_string()) entries += "<li>" + esc(who + text.get<std::string>()) + "</li>\n";
    }
  }
  if (!entries.empty()) s += "<ul class=\"warnings note\">\n" + entries + "</ul>\n";
}

void summary(std::string& s, const PageInput& in) {
  s += "<h2 id=\"summary\">Headline figures</h2>\n";
  // Without results the page is still made: the origin text then says why there are none, and the
  // figures and the report follow as usual.
  if (!in.results) {
    s += "<p class=\"note\">No headline figures: " + esc(in.results_origin) + "</p>\n";
    return;
  }
  const json& r = *in.results;
  s += "<p>" + esc(in.results_origin) + " As files: <a href=\"" + esc(in.name) + ".json\">" +
       esc(in.name) + ".json</a>, <a href=\"" + esc(in.name) + ".csv\">" + esc(in.name) +
       ".csv</a>.</p>\n";
  // The whole record is wrapped as a list of one so that its own top-level flags and warnings are
  // listed by the same code as those of the tables' items.
  warning_list(s, json::array({r}), "", "");
  s += "<h3>Integral-breadth methods</h3>\n";
  table(s, in, "cases", at(r, "cases"),
        {{"case", "case", "I2"},
         {"method", "title", "A25"},
         {"&lt;D&gt; (&#197;)", "size", "F12.1"},
         {"epsilon", "epsilon", "E12.5"},
         {"slope", "slope", "E12.5"},
         {"intercept", "intercept", "E12.5"}},
        "No integral-breadth method was run.");
  warning_list(s, at(r, "cases"), "case", "case");
  s += "<h3>Warren-Averbach subsets</h3>\n";
  table(s, in, "subsets", at(r, "subsets"),
        {{"reflections", "members", "A"},
         {"effective size (&#197;)", "effective_size", "F11.1"},
         {"A(L) points from", "fit_from", "I3"},
         {"to", "fit_to", "I3"},
         {"average strain", "average_strain", "E12.4"},
         {"strain at 50 &#197;", "strain_50", "E12.4"},
         {"100 &#197;", "strain_100", "E12.4"},
         {"200 &#197;", "strain_200", "E12.4"}},
        "No Warren-Averbach subset was analysed.");
  warning_list(s, at(r, "subsets"), "subset", "subset");
  s += "<h3>Unfolded profiles (breadths in degrees two-theta)</h3>\n";
  table(s, in, "unfolded", at(r, "reflections"),
        {{"reflection", "label", "A12"},
         {"2theta", "centroid_two_theta", "F6.2"},
         {"integral breadth", "integral_breadth", "F6.3"},
         {"FWHM", "fwhm", "F6.3"},
         {"span/sum", "span_over_sum", "F6.3"},
         {"second moment", "second_moment", "F6.3"},
         {"coefficients", "ncoef", "I6"},
         {"damp", "damp", "F7.4"},
         {"power", "power", "F7.4"}},
        "No reflection was unfolded.");
  warning_list(s, at(r, "reflections"), "reflection", "label");
}

void figures(std::string& s, const PageInput& in, std::vector<PageFigure>& out) {
  if (in.blocks->empty()) {
    s += "<h2 id=\"figures\">Plots</h2>\n<p>The plot-data file holds no block: no plot was "
         "asked for.</p>\n";
    return;
  }
  // An empty set of scans stands in for a missing one, so run_figures always gets a valid pointer.
  // It must live until that call returns.
  const PatternScans none;
  RunFiguresInput figures{in.name,
                          in.report,
                          in.blocks,
                          in.results,
                          in.reference_scans ? in.reference_scans : &none,
                          in.broadened_scans ? in.broadened_scans : &none};
  run_figures(s, figures, out);
}

// The report up to the copy of the character plots that ends it (they are NAME.GPL, and the
// page draws their numbers), then its closing lines.
void report_text(std::string& s, const PageInput& in) {
  const std::vector<std::string>& report = *in.report;
  std::size_t plots = 0;
  while (plots < report.size() && report[plots].rfind("1DATA FROM FILES: ", 0) != 0) ++plots;
  const std::size_t tail = plots < report.size() && report.back() == " RUN COMPLETED"
                               ? report.size() - 2
                               : report.size();
  s += "<h2 id=\"report\">Report</h2>\n<details><summary>The report " + esc(in.name) + ".GPN, " +
       std::to_string(report.size()) + " lines";
  if (plots < report.size())
    s += ", without the " + std::to_string(tail - plots) +
         " lines of character plots at its end (they are " + esc(in.name) + ".GPL)";
  s += "</summary>\n<pre>";
  // Without plot pages both bounds equal the report's size, so every line is printed.
  for (std::size_t i = 0; i < report.size(); ++i)
    if (i < plots || i >= tail) s += esc(report[i]) + "\n";
  s += "</pre>\n</details>\n";
}

}  // namespace

// Returns the complete style element, opening and closing included, to be put in a page's head as
// it is.
const char* page_style() { return STYLE; }

ViewPage view_page(const PageInput& in) {
  ViewPage page;
  // `s` is the result's own text, so the sections write straight into what is returned. The
  // assignment below starts it; the later steps must append.
  std::string& s = page.html;
  s = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>GRANUL " +
      esc(in.name) + "</title>\n";
  s += STYLE;
  s += "</head>\n<body>\n";
  heading(s, in);
  contents(s, in);
  summary(s, in);
  figures(s, in, page.figures);
  report_text(s, in);
  s += "</body>\n</html>\n";
  return page;
}

}  // namespace granul
