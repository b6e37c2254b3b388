// The fit's page, section by section; every text from the results file is escaped.
#include "view/fit_page.h"

#include <cmath>
#include <cstdio>

#include "view/fit_charts.h"
#include "view/page.h"
#include "view/svg_chart.h"
#include "view/svg_figure.h"

namespace granul {

using json = nlohmann::ordered_json;

namespace {

// Builds the HTML page of a fit by appending each section to one string, which is the html member
// of the returned FitPage. Sections with charts pass them through figure(), which puts the SVG
// into the page and also keeps a copy in page.figures. Numbers become text in a few small
// formatters that print a dash for what is not finite and, where the results hold one, the reason
// a figure was refused. Text from the results is escaped where it enters the markup, so the
// helpers that assemble rows and captions insert their arguments as they are.
const char* const DASH = "&#8212;";

// Apply it once, to raw text only: figure_text() and figure_or_reason() already return markup,
// whose entities a second pass would spoil.
std::string esc(const std::string& text) { return escape_xml(text); }

// Null gives an empty string, which figure_or_reason() relies on to tell that no reason was
// recorded.
std::string text_at(const json& v) { return v.is_string() ? v.get<std::string>() : ""; }

std::string plain(double v) {
  // Without this test printf would write "nan" or "inf" into the page.
  if (!std::isfinite(v)) return DASH;
  char text[32];
  // Five significant digits: 0.154056 becomes 0.15406, and 123456 becomes 1.2346e+05.
  std::snprintf(text, sizeof text, "%.5g", v);
  return text;
}

// A value with its su, both to the su's second significant digit.
std::string with_su(double v, double su) {
  if (!std::isfinite(v)) return DASH;
  // A zero, negative or NaN su has no usable logarithm, so the value is then shown alone.
  if (!(su > 0) || !std::isfinite(su)) return plain(v);
  // An su of 0.023 has a logarithm of about -1.64, floored to -2, which gives 3 decimals, as in
  // 0.123 and 0.023. An su of 250 would give -1 and is raised to 0, because printf takes a
  // negative precision as none given and would print six decimals.
  const int decimals = std::clamp(1 - static_cast<int>(std::floor(std::log10(su))), 0, 10);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f &#177; %.*f", decimals, v, decimals, su);
  return text;
}

// The range the figure took over the fit's variations (other background orders, a narrower
// range, other instrument widths), beside the fit's own uncertainty.
std::string systematic_text(const json& f) {
  // An empty string for a figure without a range lets figure_text() append the result
  // unconditionally.
  if (!f.is_object() || !f.contains("systematic") || !f["systematic"].is_object()) return "";
  const json& r = f["systematic"];
  if (!r.contains("min") || !r["min"].is_number() || !r["max"].is_number()) return "";
  const long over = r.contains("variations") && r["variations"].is_number_integer()
                        ? r["variations"].get<long>()
                        : 0;
  // Opens with a blank because it follows the figure directly, as in "85.1 (81.2 to 90.4 over 6
  // variations)".
  return " <span class=\"note\">(" + plain(r["min"].get<double>()) + " to " +
         plain(r["max"].get<double>()) + " over " + std::to_string(over) + " variation" +
         (over == 1 ? "" : "s") + ")</span>";
}

// Accepts null too: the value is then NaN and shows as a dash, with no range behind it.
std::string figure_text(const json& f) {
  return with_su(figure_value(f), figure_su(f)) + systematic_text(f);
}

// A figure, or why the analysis that makes it gave none.
std::string figure_or_reason(const json& f, const json& refused) {
  // An object wins over a recorded reason, even when its own value is null and prints as a dash.
  if (f.is_object()) return figure_text(f);
  const std::string why = text_at(refused);
  return why.empty() ? DASH : "<span class=\"note\">" + esc(why) + "</span>";
}

// Head and cell go in unescaped, since both may hold entities and tags; the caller escapes
// whatever comes from the results. Pass false for text cells, which leaves out the class that
// number cells carry.
void row(std::string& s, const std::string& head, const std::string& cell, bool number = true) {
  s +=
      "<tr><th>" + head + "</th><td" + (number ? " class=\"n\"" : "") + ">" + cell + "</td></tr>\n";
}

// Any other name reads as Cauchy-Gauss, the same fallback that the chart's axes use.
const char* rule_title(const std::string& rule) {
  return rule == "cauchy" ? "Cauchy" : rule == "gauss" ? "Gauss" : "Cauchy-Gauss";
}

void heading(std::string& s, const json& r, const std::string& name) {
  const json& f = r["fit"];
  s += "<h1>GRANUL fit " + esc(name) + "</h1>\n<table class=\"heading\">\n";
  row(s, "specimen",
      esc(text_at(r["specimen"]["file"])) + " (" + esc(text_at(r["specimen"]["format"])) + ") " +
          esc(text_at(r["specimen"]["title"])),
      false);
  row(s, "instrument", esc(text_at(r["instrument"]["from"])), false);
  // Read with get<double>(), which throws on null, so the wavelength must be a number; the quality
  // figures further down may be null and then show a dash.
  row(s, "wavelength K&#945;1 (&#197;)", plain(r["radiation"]["ka1"].get<double>()));
  row(s, "fitted range 2&#952; (degrees)",
      plain(f["range"][0].get<double>()) + " to " + plain(f["range"][1].get<double>()));
  row(s, "points, parameters, iterations",
      std::to_string(f["points"].get<long>()) + ", " + std::to_string(f["parameters"].get<long>()) +
          ", " + std::to_string(f["iterations"].get<long>()));
  row(s, "R<sub>wp</sub>", plain(number_or_nan(f["rwp"])));
  row(s, "reduced &#967;&#178;", plain(number_or_nan(f["reduced_chi_square"])));
  s += "</table>\n<p>As files: ";
  for (const char* ext : {".fit.json", ".fit.csv", ".fit.txt"}) {
    // Character 5 is the first letter after ".fit.", and only the JSON name has a 'j' there, so
    // the first link gets no comma before it. The links are relative and expect the files beside
    // the page.
    s += std::string(ext[5] == 'j' ? "" : ", ") + "<a href=\"" + esc(name + ext) + "\">" +
         esc(name + ext) + "</a>";
  }
  s += ".</p>\n";
}

void headline(std::string& s, const json& r) {
  s += "<h2 id=\"summary\">Headline figures</h2>\n<table class=\"figures\">\n";
  const json& all = r["double_voigt"]["all"];
  row(s, "D<sub>V</sub>, volume-weighted size (&#197;), double-Voigt, all reflections",
      figure_or_reason(all["D_V"], all["refused"]));
  row(s, "D<sub>A</sub>, area-weighted size (&#197;)",
      figure_or_reason(all["D_A"], all["refused"]));
  // Each entry is a figure in itself, with the length stored next to its value and su, so it
  // serves both as the row's label and as its content.
  for (const json& at : all["rms_strain_at"]) {
    row(s, "rms strain at L = " + plain(at["length"].get<double>()) + " &#197;",
        figure_text(at));
  }
  const json& ln = r["lognormal"];
  // This row is written in either case: when the distribution was refused it carries the reason,
  // and the rows for the median, the width and the other means are skipped.
  row(s, "lognormal spheres: number mean &lt;D&gt; (&#197;)",
      figure_or_reason(ln["mean_diameter"], ln["refused"]));
  if (ln.contains("median")) {
    row(s, "median (&#197;)", figure_text(member(ln, "median")));
    row(s, "width &#963;", figure_text(member(ln, "width")));
    row(s, "area mean &lt;D&#179;&gt;/&lt;D&#178;&gt; (&#197;)",
        figure_text(member(ln, "area_mean")));
    row(s, "volume mean &lt;D&#8308;&gt;/&lt;D&#179;&gt; (&#197;)",
        figure_text(member(ln, "volume_mean")));
  }
  // An ordered_json object iterates in the order of the file, so the rules appear here and in the
  // Williamson-Hall section in the same sequence.
  for (const auto& [rule, wh] : r["williamson_hall"].items()) {
    row(s, std::string("Williamson-Hall, ") + rule_title(rule) + " rule: size (&#197;)",
        figure_or_reason(wh["size"], wh["refused"]));
    row(s, std::string("Williamson-Hall, ") + rule_title(rule) + " rule: strain",
        figure_or_reason(wh["strain"], wh["refused"]));
  }
  for (const json& p : r["double_voigt"]["pairs"]) {
    const json& wa = p["warren_averbach"];
    row(s,
        "Warren-Averbach effective size (&#197;), " + esc(text_at(p["orders"][0])) + " and " +
            esc(text_at(p["orders"][1])),
        figure_or_reason(wa["effective_size"], wa["refused"]));
  }
  s += "</table>\n";
}

void messages(std::string& s, const json& r) {
  for (const char* key : {"warnings", "notes"}) {
    // An empty list writes nothing, not even its heading.
    if (r[key].empty()) continue;
    s += std::string("<h3>") + (key[0] == 'w' ? "Warnings" : "Notes") + "</h3>\n<ul" +
         (key[0] == 'w' ? " class=\"note\"" : "") + ">\n";
    for (const json& m : r[key]) s += "<li>" + esc(text_at(m)) + "</li>\n";
    s += "</ul>\n";
  }
}

// A chart in the page, and kept for a file of its own.
void figure(std::string& s, FitPage& page, const std::string& slug, const Chart& chart,
            const std::string& caption) {
  // The copy is stored first and the page then reads it back, so both hold identical SVG. The slug
  // is also the element's id, so it must be unique within the page. The caption is inserted as
  // markup and must arrive escaped.
  page.figures.push_back({slug, chart_svg(chart)});
  s += "<figure class=\"plot\" data-kind=\"" + esc(chart.kind) + "\" id=\"" + esc(slug) + "\">\n" +
       page.figures.back().svg + "<figcaption>" + caption + "</figcaption>\n</figure>\n";
}

void flags_of(std::string& caption, const json& item) {
  // Flags are optional. Missing or empty ones leave the caption unchanged; otherwise they are
  // joined by semicolons into one closing note.
  if (!item.contains("flags")) return;
  std::string joined;
  for (const json& f : item["flags"]) joined += (joined.empty() ? "" : "; ") + esc(text_at(f));
  if (!joined.empty()) caption += " <span class=\"note\">" + joined + ".</span>";
}

void pattern(std::string& s, FitPage& page, const json& r) {
  s += "<h2 id=\"pattern\">The fit</h2>\n";
  figure(s, page, "pattern", pattern_chart(r),
         "Measured, calculated and their difference over the fitted range; R<sub>wp</sub> " +
             plain(number_or_nan(r["fit"]["rwp"])) + ".");
  // The panels carry no legend of their own, so a single one stands above them, made from the same
  // series and marks that line_panel() draws.
  s += "<h3>Per line</h3>\n<div class=\"legend\">" +
       chart_legend_svg(line_panel_series(), line_panel_marks(0)) +
       "</div>\n<div class=\"panels\">\n";
  const json& rs = r["reflections"];
  // Every reflection gets a panel, also one the analysis did not use, whose caption then gives the
  // reason. Ids count from 1, so index 0 becomes "line-1".
  for (std::size_t i = 0; i < rs.size(); ++i) {
    const json& x = rs[i];
    std::string caption = esc(text_at(x["label"])) + " at " + figure_text(x["position"]) + "&#176;";
    if (!x["used"].get<bool>())
      caption += " <span class=\"note\">not used: " + esc(text_at(x["unresolved"])) + "</span>";
    figure(s, page, "line-" + std::to_string(i + 1), line_panel(r, i), caption);
  }
  s += "</div>\n";
}

void williamson_hall(std::string& s, FitPage& page, const json& r) {
  s += "<h2 id=\"williamson-hall\">Williamson-Hall</h2>\n";
  // The key does double duty: it selects the rule's axes and fitted line in the chart, and it
  // completes the slug, which keeps the figures' ids distinct.
  for (const auto& [rule, wh] : r["williamson_hall"].items()) {
    std::string caption = "Size " + figure_or_reason(wh["size"], wh["refused"]) +
                          " &#197;, strain " + figure_or_reason(wh["strain"], wh["refused"]) + ".";
    flags_of(caption, wh);
    figure(s, page, "williamson-hall-" + rule, williamson_hall_chart(r, rule), caption);
  }
}

void warren_averbach(std::string& s, FitPage& page, const json& r) {
  s += "<h2 id=\"warren-averbach\">Warren-Averbach</h2>\n";
  const json& pairs = r["double_voigt"]["pairs"];
  // With no pairs this sentence is the whole section, since the loop below does not run.
  if (pairs.empty()) s += "<p>No pair of orders of one reflection among the used lines.</p>\n";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const json& wa = pairs[i]["warren_averbach"];
    std::string caption =
        "Analytic coefficients A(L) = exp(&#8722;2L&#946;<sub>C</sub> &#8722; &#960;L&#178;"
        "&#946;<sub>G</sub>&#178;) of the fitted specimen lines; effective size " +
        figure_or_reason(wa["effective_size"], wa["refused"]) + " &#197;.";
    flags_of(caption, wa);
    // The chart takes the whole pair and not just its analysis, because the names of the two
    // orders are stored one level up.
    figure(s, page, "warren-averbach-" + std::to_string(i + 1), coefficient_chart(pairs[i]),
           caption);
  }
}

void size_distribution(std::string& s, FitPage& page, const json& r) {
  s += "<h2 id=\"size-distribution\">Size distribution</h2>\n";
  const json& ln = r["lognormal"];
  // The median's presence decides whether there is a distribution at all. Returning here replaces
  // an empty chart with the recorded reason.
  if (!ln.contains("median")) {
    s += "<p class=\"note\">No lognormal distribution: " + esc(text_at(ln["refused"])) + ".</p>\n";
    return;
  }
  figure(s, page, "size-distribution", lognormal_chart(ln),
         "Lognormal spheres from D<sub>A</sub> and D<sub>V</sub> of all reflections: median " +
             figure_text(member(ln, "median")) + " &#197;, width &#963; " +
             figure_text(member(ln, "width")) + ".");
}

void reflections(std::string& s, const json& r) {
  // The ten headings fix the order of the cells written below: label, position and area,
  // instrument width, four specimen breadths, reciprocal breadth, and use. A column added or moved
  // must change in both places.
  s += "<h2 id=\"reflections\">Reflections</h2>\n<p>Specimen breadths in degrees 2&#952; unless "
       "marked 1/&#197;.</p>\n<table>\n<tr><th>hkl</th><th>2&#952; (degrees)</th><th>area</th>"
       "<th>instrument FWHM</th><th>Cauchy &#946;<sub>C</sub></th><th>Gauss &#946;<sub>G</sub>"
       "</th><th>integral breadth &#946;</th><th>FWHM</th><th>&#946; (1/&#197;)</th>"
       "<th>used</th></tr>\n";
  for (const json& x : r["reflections"]) {
    const json& b = x["specimen"];
    s += "<tr><td>" + esc(text_at(x["label"])) + "</td>";
    for (const json* f : {&x["position"], &x["area"]})
      s += "<td class=\"n\">" + figure_text(*f) + "</td>";
    s += "<td class=\"n\">" + plain(number_or_nan(x["instrument_fwhm"])) + "</td>";
    // The keys follow the order of the headings from Cauchy to FWHM.
    for (const char* k : {"cauchy", "gauss", "integral_breadth", "fwhm"})
      s += "<td class=\"n\">" + figure_text(b[k]) + "</td>";
    s += "<td class=\"n\">" + figure_text(x["specimen_reciprocal"]["integral_breadth"]) + "</td>";
    // The last cell says yes, or why the reflection was left out.
    s += x["used"].get<bool>() ? "<td>yes</td>"
                               : "<td class=\"note\">" + esc(text_at(x["unresolved"])) + "</td>";
    s += "</tr>\n";
  }
  s += "</table>\n";
}

// The panel width of 340px repeats the width that line_panel() gives its charts; change them
// together.
const char* const FIT_STYLE =
    "<style>.panels{display:flex;flex-wrap:wrap;gap:8px}.panels figure{margin:0;width:340px}"
    "svg.granul-chart{max-width:100%;height:auto;border:1px solid #ddd}"
    "div.legend svg{border:none}</style>\n";

}  // namespace

FitPage fit_page(const json& results, const std::string& name) {
  FitPage page;
  // A reference into the page being built: the sections write to it while figure() adds to
  // page.figures, a separate member, so the reference stays valid until the return.
  std::string& s = page.html;
  s = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>GRANUL fit " +
      esc(name) + "</title>\n";
  s += page_style();
  // Placed after the common style so that, at equal specificity, the rules of this page win.
  s += FIT_STYLE;
  s += "</head>\n<body>\n";
  heading(s, results, name);
  headline(s, results);
  messages(s, results);
  pattern(s, page, results);
  williamson_hall(s, page, results);
  warren_averbach(s, page, results);
  size_distribution(s, page, results);
  reflections(s, results);
  s += "</body>\n</html>\n";
  return page;
}

}  // namespace granul
