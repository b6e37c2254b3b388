// The page's figures and tables of a classic run, section by section.
#include "view/run_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "view/fit_charts.h"
#include "view/page_table.h"
#include "view/run_charts.h"
#include "view/svg_chart.h"
#include "view/svg_figure.h"

namespace granul {

using json = nlohmann::ordered_json;

namespace {

// Already markup, so it is put into a cell as it stands and not passed through esc().
const char* const DASH = "&#8212;";

std::string esc(const std::string& text) { return escape_xml(text); }

// Strips blanks only, so a tab or line break stays. Text that is empty or all blanks gives "". For
// "  110 " the first non-blank is at 2 and the last at 4, so three characters are kept.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? ""
                                    : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Empty text means "no number": the callers test for it to show a dash, so NaN and infinity never
// reach the page as words. `layout` must take exactly one double; text of more than 47 characters
// is cut to fit the buffer.
std::string printf_text(const char* layout, double v) {
  if (!std::isfinite(v)) return "";
  char text[48];
  std::snprintf(text, sizeof text, layout, v);
  return text;
}

// A cell of a number written with `layout` in the page and in the CSV.
TableCell number_cell(const char* layout, double v) {
  // A value that is not finite shows as a dash in the page but leaves its CSV field empty, so the
  // CSV column holds nothing but numbers.
  const std::string text = printf_text(layout, v);
  return {text.empty() ? DASH : text, text, true};
}

// A cell of a number of full precision: five digits shown, all of them in the CSV.
TableCell precise_cell(double v) {
  const std::string text = printf_text("%.5g", v);
  return {text.empty() ? DASH : text, csv_number(v), true};
}

// Only the page's copy is escaped; the CSV gets the text as it is.
TableCell text_cell(const std::string& text) { return {esc(text), text, false}; }

// A chart in the page, and kept for a file of its own.
std::string add_figure(std::vector<PageFigure>& figures, const std::string& slug,
                       const Chart& chart) {
  // The markup is returned as a copy, so the caller's text stays good when a later push_back moves
  // the vector's elements.
  figures.push_back({slug, chart_svg(chart)});
  return figures.back().svg;
}

// One label per reflection of the results, an absent one as "", so that positions match the
// results' list. Without results the list is empty and reflection_profiles() falls back to the
// labels of the plot blocks.
std::vector<std::string> labels_of(const RunFiguresInput& in) {
  std::vector<std::string> labels;
  if (!in.results) return labels;
  for (const json& r : member(*in.results, "reflections")) labels.push_back(r.value("label", ""));
  return labels;
}

// Looks up by position, not by label. This holds because labels_of() keeps the results' order and
// reflection_profiles() makes one entry per label in that order. An index past the list gives NaN,
// which the table shows as a dash.
double unfolded_breadth(const RunFiguresInput& in, std::size_t i) {
  const json& rs = in.results ? member(*in.results, "reflections") : member(json(), "");
  return i < rs.size() ? number_or_nan(member(rs[i], "integral_breadth")) : std::nan("");
}

// The result goes into element ids and figure slugs, and an HTML id may hold no blank: indices 1,
// 1, 10 give "1 1 10" and then "1_1_10", while 1, 1, 0 give "110" unchanged.
std::string slug_of(const std::string& label) {
  std::string slug = hkl_text(label);
  for (char& c : slug)
    if (c == ' ') c = '_';
  return slug;
}

// Needs both `reference` and `broadened` set. Their file names come from outside the program,
// hence the escaping.
std::string placement_text(const RunFiguresInput& in) {
  return "Reference, broadened and unfolded profiles of each reflection, background removed and "
         "each scaled to a highest point of 1. The reference and broadened profiles stand at the "
         "angles of their scans in " +
         esc(in.reference->file) + " and " + esc(in.broadened->file) +
         "; the unfolded profile, whose position the unfolding does not keep, is set with its "
         "centroid on the broadened profile's. Each panel spans six FWHM of the broadened profile "
         "either side of its centroid, or the whole scan where that is narrower. Beside each, its "
         "unfolded Fourier coefficients "
         "and the moduli of its Stokes coefficients.";
}

// The numbers appear only when both halves of the pair are known, since the sentence names them
// two by two. Otherwise the caption is the label and whatever notes there are.
std::string reflection_caption(const ReflectionProfiles& r, const PairBreadths& p) {
  std::string caption = "(" + esc(hkl_text(r.label)) + ")";
  if (p.reference && p.broadened) {
    caption += ": centroids " + printf_text("%.2f", p.reference->two_theta) + "&#176; and " +
               printf_text("%.2f", p.broadened->two_theta) + "&#176;, integral breadths " +
               printf_text("%.3f", p.reference->integral_breadth) + "&#176; and " +
               printf_text("%.3f", p.broadened->integral_breadth) + "&#176;.";
  }
  // A note can carry a file name and the text of a read error, so it is escaped before it goes
  // inside the span.
  for (const std::string& note : r.notes)
    caption += " <span class=\"note\">" + esc(note) + "</span>";
  return caption;
}

// The area over the highest point of a profile scaled to a highest point of 1, in degrees. Where
// the reference's doublet is resolved, the report's breadth (over the height at the centroid,
// between the two lines) overstates it; this one stays a measure of the broadening.
double peak_breadth(const std::vector<ChartPoint>& profile) {
  // A step needs two points; with fewer the result is NaN and the ratio becomes a dash.
  if (profile.size() < 2) return std::nan("");
  // A rectangle sum: the heights are added and multiplied once by the step, which is right because
  // placed() spaces the points evenly. Heights 0, 0.5, 1, 0.5, 0 at a step of 0.02 give 2 * 0.02 =
  // 0.04 degrees. No division by the top is needed as it is already 1.
  double area = 0;
  for (const ChartPoint& p : profile) area += p.y;
  return area * (profile[1].x - profile[0].x);
}

// The two lists of heads and the cells of each row are matched by position, eleven of each, so a
// column added or moved in one must be added or moved in all three.
PageTable breadth_table(const RunFiguresInput& in, const std::vector<ReflectionProfiles>& profiles,
                        const std::map<std::string, PairBreadths>& rows) {
  PageTable t;
  t.id = "breadths";
  t.heads_html = {"reflection",
                  "reference 2&#952; (degrees)",
                  "reference integral breadth (degrees)",
                  "reference FWHM (degrees)",
                  "broadened 2&#952; (degrees)",
                  "broadened integral breadth (degrees)",
                  "broadened FWHM (degrees)",
                  "integral breadths, broadened / reference",
                  "area over highest point, broadened / reference",
                  "FWHM, broadened / reference",
                  "unfolded integral breadth (degrees)"};
  t.heads_csv = {"reflection",     "reference_two_theta",      "reference_integral_breadth",
                 "reference_fwhm", "broadened_two_theta",      "broadened_integral_breadth",
                 "broadened_fwhm", "integral_breadth_ratio",   "highest_point_breadth_ratio",
                 "fwhm_ratio",     "unfolded_integral_breadth"};
  // NaN marks a missing figure throughout the row: it passes through the ratios by itself and
  // number_cell() turns it into a dash, so no cell needs a test of its own.
  const double nan = std::nan("");
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    // A reflection absent from the report's rows still gets a table row, with the report's figures
    // as dashes.
    const auto found = rows.find(profiles[i].label);
    const PairBreadths p = found == rows.end() ? PairBreadths{} : found->second;
    const ProfileRow none{nan, nan, nan, nan, nan};
    const ProfileRow ref = p.reference.value_or(none), bro = p.broadened.value_or(none);
    // Breadths of 0.300 and 0.120 give a ratio of 2.500; a reference of zero gives infinity or
    // NaN, and so a dash. The ratio of areas is worked out from the plotted profiles, not the
    // report, so it can be there when the report's figures are not, and the other way round.
    t.rows.push_back({text_cell(hkl_text(profiles[i].label)), number_cell("%.2f", ref.two_theta),
                      number_cell("%.3f", ref.integral_breadth), number_cell("%.3f", ref.fwhm),
                      number_cell("%.2f", bro.two_theta), number_cell("%.3f", bro.integral_breadth),
                      number_cell("%.3f", bro.fwhm),
                      number_cell("%.3f", bro.integral_breadth / ref.integral_breadth),
                      number_cell("%.3f", peak_breadth(profiles[i].broadened) /
                                              peak_breadth(profiles[i].reference)),
                      number_cell("%.3f", bro.fwhm / ref.fwhm),
                      number_cell("%.3f", unfolded_breadth(in, i))});
  }
  return t;
}

// Reads `report`, `blocks`, `reference` and `broadened` without a test, so all four must be set;
// only `results` may be null. It ends in one of three ways: a sentence when there is no
// reflection, the table alone when nothing was plotted, or the grid of panels followed by the
// table.
void reflections(std::string& s, const RunFiguresInput& in, std::vector<PageFigure>& figures) {
  const std::map<std::string, PairBreadths> rows = pair_breadths(*in.report, in.name + ".GPN");
  const std::vector<ReflectionProfiles> profiles =
      reflection_profiles(*in.blocks, labels_of(in), *in.reference, *in.broadened, rows);
  s += "<h2 id=\"reflections\">Reflections</h2>\n";
  if (profiles.empty()) {
    s += "<p>The run analysed no reflection.</p>\n";
    return;
  }
  // An entry exists for each label even when no plot block filled it, so a list that is not empty
  // does not yet mean there is something to draw.
  const bool drawn = std::any_of(profiles.begin(), profiles.end(), [](const ReflectionProfiles& r) {
    return !r.reference.empty() || !r.broadened.empty() || !r.unfolded.empty() ||
           !r.coefficients.empty();
  });
  if (!drawn) {
    s += "<p>The run plotted no profile of a reflection (their plot switches were off).</p>\n"
         "<h3>Breadths of each pair</h3>\n" +
         page_table_html(breadth_table(in, profiles, rows), in.name);
    return;
  }
  // The "panels" element opened here is closed after the loop, just before the table's heading.
  s += "<p>" + placement_text(in) + "</p>\n<div class=\"legend\">" +
       chart_legend_svg(profile_panel_series(), {}) +
       chart_legend_svg(coefficient_panel_series(), {}) + "</div>\n<div class=\"panels\">\n";
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    const ReflectionProfiles& r = profiles[i];
    const auto found = rows.find(r.label);
    const PairBreadths pair = found == rows.end() ? PairBreadths{} : found->second;
    // The running number keeps ids and slugs apart when two reflections share a label: the second
    // entry with indices 1, 1, 10 becomes "reflection-2-1_1_10".
    const std::string slug = "reflection-" + std::to_string(i + 1) + "-" + slug_of(r.label);
    s += "<figure class=\"reflection\" id=\"" + esc(slug) + "\" data-label=\"" + esc(r.label) +
         "\">\n";
    // The two charts are left out independently, as a run may have plotted one kind and not the
    // other. The caption is written in either case.
    if (!r.reference.empty() || !r.broadened.empty() || !r.unfolded.empty())
      s += add_figure(figures, slug + "-profiles", profile_panel(r, pair));
    if (!r.coefficients.empty())
      s += add_figure(figures, slug + "-coefficients", coefficient_panel(r));
    s += "<figcaption>" + reflection_caption(r, pair) + "</figcaption>\n</figure>\n";
  }
  s += "</div>\n<h3>Breadths of each pair</h3>\n" +
       page_table_html(breadth_table(in, profiles, rows), in.name);
}

// A figure of the spread as "value &#177; sd", or the value alone when there is none.
std::string with_spread(double v, const std::map<std::string, SpreadFigure>& spread,
                        const std::string& key, const char* layout) {
  // The value shown is the caller's, not the replicas' mean; the spread adds only the deviation,
  // in the same layout so that both have the same decimals: 120.31 and 4.08 under "%.1f" give
  // "120.3 &#177; 4.1". A value that is not finite gives the dash alone, even where a deviation is
  // known.
  std::string text = printf_text(layout, v);
  if (text.empty()) return DASH;
  const auto found = spread.find(key);
  if (found != spread.end() && std::isfinite(found->second.sd))
    text += " &#177; " + printf_text(layout, found->second.sd);
  return text;
}

// Dereferences `results`, so the caller must have checked it.
std::string rule_caption(const RunFiguresInput& in, const std::string& rule,
                         const std::map<std::string, SpreadFigure>& spread) {
  std::string caption;
  for (const json& c : member(*in.results, "cases")) {
    // Trimmed so that the comparison with the rule below can be exact; the key then puts the
    // leading blank back by writing two blanks after the case number, as in "case 3  SPANOSUM ..
    // CAUCHY <D> (A)".
    const std::string title = trimmed(c.value("title", ""));
    // The title splits at the four characters " .. ": "SPANOSUM .. CAUCHY" has the measure before
    // them and the rule after. The whole remainder is compared, so CAUCHY does not also pick up
    // the cases of CAUCHY-GAUSS.
    const std::size_t dots = title.find(" .. ");
    if (dots == std::string::npos || title.substr(dots + 4) != rule) continue;
    // The spread names a case by its number and its title as printed, with its leading blank.
    const std::string key = "case " + std::to_string(c.value("case", 0)) + "  " + title;
    caption += (caption.empty() ? "" : "; ") +
               esc(breadth_measure_name(trimmed(title.substr(0, dots)))) + ": &lt;D&gt; " +
               with_spread(number_or_nan(member(c, "size")), spread, key + " <D> (A)", "%.1f") +
               " &#197;, &#949; " +
               with_spread(number_or_nan(member(c, "epsilon")), spread, key + " epsilon", "%.3g");
  }
  return caption.empty() ? "" : caption + ".";
}

// Either sentence starts with a blank because it is appended to a caption or paragraph. Where
// "spread" is present its "replicas" must be a number, as get<int>() throws on null or text.
std::string spread_note(const RunFiguresInput& in) {
  if (!in.results || !in.results->contains("spread"))
    return " No error bars: <code>granul spread</code> gives every figure its uncertainty.";
  return " Error bars: &#177; one standard deviation over " +
         std::to_string(member((*in.results)["spread"], "replicas").get<int>()) +
         " replicas of <code>granul spread</code>.";
}

// The charts are drawn from the plot blocks and so appear without results; only the sizes and
// strains in the captions need them.
void williamson_hall(std::string& s, const RunFiguresInput& in, std::vector<PageFigure>& figures,
                     const std::map<std::string, SpreadFigure>& spread) {
  const std::vector<std::string> labels = labels_of(in);
  std::string body;
  for (const char* rule : BREADTH_RULES) {
    const Chart chart = breadth_rule_chart(*in.blocks, rule, labels, spread);
    // A rule for which no case ran leaves no figure and no caption.
    if (chart.series.empty()) continue;
    std::string slug = std::string("williamson-hall-") + rule;
    // std::tolower is undefined for a negative char, hence the cast to unsigned char first. The
    // rules are upper case, so "CAUCHY-GAUSS" ends in the slug "williamson-hall-cauchy-gauss".
    for (char& c : slug) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    body += "<figure class=\"plot\" data-kind=\"williamson-hall\" id=\"" + slug + "\">\n" +
            add_figure(figures, slug, chart) + "<figcaption>" +
            (in.results ? rule_caption(in, rule, spread) : "") + spread_note(in) +
            "</figcaption>\n</figure>\n";
  }
  const Chart at_lengths = coefficients_at_lengths_chart(*in.blocks, labels);
  if (!at_lengths.series.empty()) {
    body +=
        "<figure class=\"plot\" data-kind=\"coefficients-at-length\" "
        "id=\"coefficients-at-length\">\n" +
        add_figure(figures, "coefficients-at-length", at_lengths) +
        "<figcaption>Unfolded Fourier coefficients of every reflection at three column "
        "lengths against (1/d)&#178;, with their least-squares lines.</figcaption>\n</figure>\n";
  }
  // The heading is added only once there is a figure to stand under it; otherwise the section is
  // left out whole.
  if (body.empty()) return;
  s += "<h2 id=\"williamson-hall\">Integral breadths: Williamson-Hall</h2>\n" + body;
}

void warren_averbach(std::string& s, const RunFiguresInput& in, std::vector<PageFigure>& figures,
                     const std::map<std::string, SpreadFigure>& spread) {
  // With no results or no subset the section is left out, and past the next line subsets[0] is
  // known to exist.
  const json& subsets = in.results ? member(*in.results, "subsets") : member(json(), "");
  if (subsets.empty()) return;
  // The limit is printed from MEANINGFUL_A, the constant the strain chart is described by, so
  // changing it changes this sentence too.
  s += "<h2 id=\"warren-averbach\">Warren-Averbach</h2>\n<p>Per subset the size coefficients "
       "A(L) with the initial-slope line, whose crossing of A = 0 gives the effective size, and "
       "the rms strain at the lengths where A(L) is above " +
       printf_text("%.1f", MEANINGFUL_A) + " (beyond, the strain divides by a vanishing A(L))." +
       spread_note(in) + "</p>\n";
  // The first subset's charts are built here just for their series, which make one legend for all
  // subsets. It must therefore hold that every subset draws the same kinds of series in the same
  // styles.
  Chart a = size_coefficient_chart(subsets[0]);
  Chart e = strain_chart(subsets[0], spread);
  std::vector<ChartSeries> legend = a.series;
  legend.insert(legend.end(), e.series.begin(), e.series.end());
  // The mark of the effective size is not among the charts' series, so it is given to the legend
  // separately.
  s += "<div class=\"legend\">" + chart_legend_svg(legend, {{0, "effective size", "median"}}) +
       "</div>\n<div class=\"pairs\">\n";
  for (std::size_t i = 0; i < subsets.size(); ++i) {
    // Numbered by position, so ids differ even if subsets lack a number; the spread's key below
    // uses the subset's own number instead.
    const std::string slug = "subset-" + std::to_string(i + 1);
    a = size_coefficient_chart(subsets[i]);
    e = strain_chart(subsets[i], spread);
    // The shared legend above replaces the charts' own, and both get the same size so that they
    // match as a pair.
    for (Chart* c : {&a, &e}) {
      c->legend = false;
      c->width = 540;
      c->height = 340;
    }
    // Must equal the spread's figure name letter for letter, such as "subset 2 effective size
    // (A)". A subset without a number is looked up as 0; when the key is not found the size is
    // simply shown without a deviation.
    const std::string size_key =
        "subset " +
        std::to_string(member(subsets[i], "subset").is_number() ? subsets[i]["subset"].get<int>()
                                                                : 0) +
        " effective size (A)";
    s += "<figure class=\"plot\" data-kind=\"warren-averbach\" id=\"" + slug + "\">\n";
    s += add_figure(figures, slug + "-size", a);
    s += add_figure(figures, slug + "-strain", e);
    s +=
        "<figcaption>" + esc(subset_name(subsets[i])) + ": effective size " +
        with_spread(number_or_nan(member(subsets[i], "effective_size")), spread, size_key, "%.1f") +
        " &#197;.</figcaption>\n</figure>\n";
  }
  s += "</div>\n";
}

// As in the breadth table, heads and cells match by position, nine of each.
PageTable spread_table(const json& spread) {
  PageTable t;
  t.id = "spread";
  t.heads_html = {"figure", "unit", "value", "mean", "sd", "p16", "p84", "replicas", "remark"};
  t.heads_csv = {"figure", "unit", "value", "mean", "sd", "p16", "p84", "replicas", "remark"};
  for (const json& f : member(spread, "figures")) {
    // A stated reason wins. The marks "!" and "~" are put into words only where there is none, and
    // another mark without a reason leaves the remark empty.
    std::string remark = f.value("reason", "");
    const std::string mark = f.value("mark", "");
    if (remark.empty() && mark == "!") remark = "broadening small beside the instrument's";
    if (remark.empty() && mark == "~") remark = "a strain that spreads widely";
    // The five statistics show five digits but keep full precision in the CSV. The replicas are
    // each figure's own count, not the total given in the paragraph above the table.
    t.rows.push_back({text_cell(f.value("figure", "")), text_cell(f.value("unit", "")),
                      precise_cell(number_or_nan(member(f, "measured"))),
                      precise_cell(number_or_nan(member(f, "mean"))),
                      precise_cell(number_or_nan(member(f, "std_dev"))),
                      precise_cell(number_or_nan(member(f, "p16"))),
                      precise_cell(number_or_nan(member(f, "p84"))),
                      number_cell("%.0f", number_or_nan(member(f, "replicas"))),
                      text_cell(remark)});
  }
  return t;
}

void spread(std::string& s, const RunFiguresInput& in) {
  if (!in.results || !in.results->contains("spread")) return;
  // operator[] on a const object requires the key to exist, which the test above has made sure of.
  const json& sp = (*in.results)["spread"];
  s += "<h2 id=\"spread\">Uncertainties from <code>granul spread</code></h2>\n<p>Every figure "
       "over " +
       std::to_string(member(sp, "replicas").get<int>()) +
       " replicas of both patterns with Poisson counts (seed " +
       std::to_string(member(sp, "seed").get<unsigned long long>()) +
       "): the value of the measured data, the replicas' mean, standard deviation and 16th and "
       "84th percentiles.</p>\n";
  // One line per way of ending, with its count, placed before the table so that the reader knows
  // of them first.
  for (const json& f : member(sp, "failures")) {
    s += "<p class=\"note\">" + std::to_string(f.value("count", 0)) +
         " replicas ended: " + esc(f.value("ending", "")) + ".</p>\n";
  }
  s += page_table_html(spread_table(sp), in.name);
}

}  // namespace

void run_figures(std::string& s, const RunFiguresInput& in, std::vector<PageFigure>& figures) {
  // Read once and shared by the two sections that print deviations; without results the map is
  // empty and values stand alone. It is not called `spread` because a local of that name would
  // hide the function called last.
  const std::map<std::string, SpreadFigure> sp =
      in.results ? spread_figures(*in.results) : std::map<std::string, SpreadFigure>();
  // The order of the calls is the order of the sections on the page and of the charts in
  // `figures`.
  reflections(s, in, figures);
  williamson_hall(s, in, figures, sp);
  warren_averbach(s, in, figures, sp);
  spread(s, in);
}

}  // namespace granul
