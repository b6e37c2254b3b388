// The model's JSON file: writing it in a fixed order, reading it back after the schema check.
#include "instrument/instrument_model.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "instrument/json_schema.h"
#include "instrument/model_schema.h"
#include "platform/errors.h"

namespace granul {

namespace {

using ojson = nlohmann::ordered_json;
using nlohmann::json;

constexpr const char* DESCRIPTION =
    "Each line of the standard is a K-alpha1/K-alpha2 doublet (K-alpha2 at its own Bragg angle, "
    "ratio times the K-alpha1 area) of one line of unit area: the Thompson-Cox-Hastings "
    "pseudo-Voigt of the Gaussian and Lorentzian FWHM, split at its maximum into a left half of "
    "FWHM H(1-a) and a right half of FWHM H(1+a). Widths in degrees 2-theta at the K-alpha1 "
    "angle: Gaussian FWHM^2 = U tan^2(theta) + V tan(theta) + W, Lorentzian FWHM = X tan(theta) "
    "+ Y/cos(theta), asymmetry a = A0 + A1 t + A2 t^2 with t = (2-theta - 90)/90. A radiation "
    "without ka2 and with ratio 0 has no K-alpha2 line: each line is K-alpha1 alone.";

// Counterpart of widths_of: a key renamed here must be renamed there and in the schema, or written
// files can no longer be read.
ojson widths_json(const LineWidths& w) {
  return {{"gauss_fwhm", w.gauss}, {"lorentz_fwhm", w.lorentz}, {"asymmetry", w.asym}};
}

// Serves both the coefficients and their uncertainties, which have the same shape; law_of reads
// either back.
ojson law_json(const WidthLaw& l) {
  return {{"gauss_fwhm2", {{"U", l.U}, {"V", l.V}, {"W", l.W}}},
          {"lorentz_fwhm", {{"X", l.X}, {"Y", l.Y}}},
          {"asymmetry", {{"A0", l.A[0]}, {"A1", l.A[1]}, {"A2", l.A[2]}}}};
}

ojson reflection_json(const ModelReflection& r) {
  ojson j = {
      {"hkl", {r.hkl.h, r.hkl.k, r.hkl.l}}, {"bragg_two_theta", r.bragg}, {"used", r.used()}};
  // A left-out reflection ends here with its indices, Bragg angle and reason. Its other fields
  // still hold their default zeros, and writing them would make them look like results.
  if (!r.used()) {
    j["reason"] = r.reason;
    return j;
  }
  j["two_theta"] = r.position;
  j["two_theta_sigma"] = r.sigma_position;
  j["area"] = r.area;
  j["area_sigma"] = r.sigma_area;
  // The pair is the level and slope about `background_centre`, so neither can be used without it:
  // with 50 and 2 about 30 degrees, the background at 30.5 is 50 + 2 * 0.5 = 51.
  j["background"] = {r.b0, r.b1};
  j["background_centre"] = r.centre;
  j["window"] = {r.lo, r.hi};
  j["points"] = r.points;
  j["law"] = widths_json(r.law);
  j["own"] = widths_json(r.own);
  j["measured"] = {{"fwhm", r.measured_fwhm}, {"integral_breadth", r.measured_ib}};
  j["modelled"] = {{"fwhm", r.model_fwhm}, {"integral_breadth", r.model_ib}};
  j["rwp"] = r.rwp;
  j["reduced_chi2"] = r.reduced_chi2;
  return j;
}

ojson standard_json(const InstrumentModel& m) {
  ojson s = {{"file", m.file},
             {"format", m.format},
             {"title", m.title},
             {"date", m.date},
             {"cell",
              {{"a", m.cell.a},
               {"b", m.cell.b},
               {"c", m.cell.c},
               {"alpha", m.cell.alpha},
               {"beta", m.cell.beta},
               {"gamma", m.cell.gamma}}},
             {"scan", {m.scan_lo, m.scan_hi}},
             {"ka2_stripped", m.ka2_stripped}};
  // The key is present only for a stripped standard; read_standard takes its absence as 0.
  if (m.ka2_stripped) s["stripping_ratio"] = m.stripping_ratio;
  return s;
}

// A radiation without K-alpha2 (a monochromated or synchrotron beam) has no "ka2" and ratio 0.
ojson radiation_json(const InstrumentModel& m) {
  ojson r = {{"ka1", m.radiation.ka1}};
  // Tests the wavelength, not the ratio: a stripped standard has ratio 0 but keeps its K-alpha2
  // wavelength, and that is still written.
  if (m.radiation.ka2 > 0) r["ka2"] = m.radiation.ka2;
  r["ratio"] = m.radiation.ratio;
  r["from"] = m.radiation_from;
  return r;
}

// The values are placed by position, so their order must follow the member order of LineWidths:
// Gaussian, Lorentzian, asymmetry.
LineWidths widths_of(const json& j) {
  return {j.at("gauss_fwhm").get<double>(), j.at("lorentz_fwhm").get<double>(),
          j.at("asymmetry").get<double>()};
}

// Also filled by position, in the order U, V, W, X, Y and then the three asymmetry terms. The
// argument is any object holding the three groups of law_json: the profile itself or its
// uncertainties.
WidthLaw law_of(const json& j) {
  const json& g = j.at("gauss_fwhm2");
  const json& l = j.at("lorentz_fwhm");
  const json& a = j.at("asymmetry");
  return {g.at("U").get<double>(),
          g.at("V").get<double>(),
          g.at("W").get<double>(),
          l.at("X").get<double>(),
          l.at("Y").get<double>(),
          {a.at("A0").get<double>(), a.at("A1").get<double>(), a.at("A2").get<double>()}};
}

// Inverse of reflection_json. It relies on the schema check made before it in model_from_json:
// subscripts such as [2] on a const json array are not range-checked, so a short array would be
// undefined behaviour rather than an exception.
ModelReflection reflection_of(const json& j) {
  ModelReflection r;
  r.hkl = {j.at("hkl")[0].get<int>(), j.at("hkl")[1].get<int>(), j.at("hkl")[2].get<int>()};
  r.bragg = j.at("bragg_two_theta").get<double>();
  // Mirrors the early return in reflection_json: the remaining keys are not written for a left-out
  // reflection, so looking them up would throw. Its numbers stay at their defaults.
  if (!j.at("used").get<bool>()) {
    r.reason = j.at("reason").get<std::string>();
    return r;
  }
  r.position = j.at("two_theta").get<double>();
  r.sigma_position = j.at("two_theta_sigma").get<double>();
  r.area = j.at("area").get<double>();
  r.sigma_area = j.at("area_sigma").get<double>();
  r.b0 = j.at("background")[0].get<double>();
  r.b1 = j.at("background")[1].get<double>();
  r.centre = j.at("background_centre").get<double>();
  r.lo = j.at("window")[0].get<double>();
  r.hi = j.at("window")[1].get<double>();
  r.points = j.at("points").get<std::size_t>();
  r.law = widths_of(j.at("law"));
  r.own = widths_of(j.at("own"));
  r.measured_fwhm = j.at("measured").at("fwhm").get<double>();
  r.measured_ib = j.at("measured").at("integral_breadth").get<double>();
  r.model_fwhm = j.at("modelled").at("fwhm").get<double>();
  r.model_ib = j.at("modelled").at("integral_breadth").get<double>();
  r.rwp = j.at("rwp").get<double>();
  r.reduced_chi2 = j.at("reduced_chi2").get<double>();
  return r;
}

void read_standard(const json& s, InstrumentModel& m) {
  m.file = s.at("file").get<std::string>();
  m.format = s.at("format").get<std::string>();
  m.title = s.at("title").get<std::string>();
  m.date = s.at("date").get<std::string>();
  const json& c = s.at("cell");
  m.cell = {c.at("a").get<double>(),     c.at("b").get<double>(),    c.at("c").get<double>(),
            c.at("alpha").get<double>(), c.at("beta").get<double>(), c.at("gamma").get<double>()};
  m.scan_lo = s.at("scan")[0].get<double>();
  m.scan_hi = s.at("scan")[1].get<double>();
  m.ka2_stripped = s.at("ka2_stripped").get<bool>();
  // Absent when nothing was stripped, hence the default of 0.
  m.stripping_ratio = s.value("stripping_ratio", 0.0);
}

// Sound bounds of a model's figures. The schema holds a file to its form; these hold it to an
// instrument: a width law that gives lines of tens of degrees, or numbers near the largest
// double that overflow the first product, are a damaged or forged file, not a diffractometer.
constexpr double MAX_FWHM2 = 100;        // degrees^2: |U|, |V|, |W|, a 10-degree Gaussian line
constexpr double MAX_LORENTZ = 10;       // degrees: |X|, |Y|
constexpr double MAX_ASYMMETRY = 1;      // |A0|, |A1|, |A2|: the halves H(1 -+ a) stay apart
constexpr double MAX_WAVELENGTH = 10;    // angstrom
constexpr double MAX_CELL_EDGE = 1000;   // angstrom
// A poorly determined coefficient may have an uncertainty larger than itself, so check_law
// multiplies the bounds by this for `sigma`: U may reach 100, its uncertainty 1000.
constexpr double UNCERTAINTY_ROOM = 10;  // an uncertainty up to ten times its figure's bound

// Limits the magnitude only, since coefficients such as V may be negative; the bound itself is
// accepted. With a bound of 100, -100 passes and 100.5 throws.
void check_bound(double v, double most, const std::string& field, const std::string& name) {
  // Written as a negated <= so that NaN, for which every comparison is false, is refused as well.
  if (!(std::fabs(v) <= most)) {
    std::ostringstream what;
    what << name << ", " << field << ": " << v << " is outside the sound range [-" << most << ", "
         << most << "] of an instrument";
    throw InputError(what.str());
  }
}

// `at` is the path of the object holding the law and is put before each key, so that the error
// names the exact field, such as "profile.uncertainties.gauss_fwhm2.U". `room` scales every bound:
// 1 for the law, more for its uncertainties.
void check_law(const WidthLaw& l, double room, const std::string& at, const std::string& name) {
  for (const auto& [key, v] : {std::pair{"gauss_fwhm2.U", l.U}, std::pair{"gauss_fwhm2.V", l.V},
                               std::pair{"gauss_fwhm2.W", l.W}}) {
    check_bound(v, room * MAX_FWHM2, at + key, name);
  }
  check_bound(l.X, room * MAX_LORENTZ, at + "lorentz_fwhm.X", name);
  check_bound(l.Y, room * MAX_LORENTZ, at + "lorentz_fwhm.Y", name);
  for (int i = 0; i < 3; ++i) {
    check_bound(l.A[static_cast<std::size_t>(i)], room * MAX_ASYMMETRY,
                at + "asymmetry.A" + std::to_string(i), name);
  }
}

// Stops at the first figure out of bounds, by exception. A K-alpha2 wavelength of 0, for a
// radiation without that line, passes.
void check_sound(const InstrumentModel& m, const std::string& name) {
  check_law(m.law, 1, "profile.", name);
  check_law(m.sigma, UNCERTAINTY_ROOM, "profile.uncertainties.", name);
  check_bound(m.radiation.ka1, MAX_WAVELENGTH, "radiation.ka1", name);
  check_bound(m.radiation.ka2, MAX_WAVELENGTH, "radiation.ka2", name);
  for (const auto& [key, v] :
       {std::pair{"a", m.cell.a}, std::pair{"b", m.cell.b}, std::pair{"c", m.cell.c}}) {
    check_bound(v, MAX_CELL_EDGE, std::string("standard.cell.") + key, name);
  }
}

}  // namespace

const char* model_schema_text() { return MODEL_SCHEMA; }

// ordered_json keeps keys in the order of insertion, so the order of the assignments here is the
// layout of the file; moving one changes the bytes written for the same model.
std::string model_json(const InstrumentModel& m) {
  ojson j;
  j["model"] = "granul instrument profile";
  j["version"] = 1;
  j["standard"] = standard_json(m);
  j["radiation"] = radiation_json(m);
  ojson profile = {{"function", "split pseudo-Voigt"}, {"description", DESCRIPTION}};
  // Merges the three groups of the law into the profile object beside its description, which is
  // why law_of can later be given the profile itself. The uncertainties use the same key names and
  // so need an object of their own.
  profile.update(law_json(m.law));
  profile["uncertainties"] = law_json(m.sigma);
  j["profile"] = profile;
  j["range"] = {m.range_lo, m.range_hi};
  // Counted from the reflections so that the two totals always add up to the list: of 10
  // reflections with 8 used, 2 are left out.
  std::size_t used = 0;
  for (const ModelReflection& r : m.reflections) used += r.used() ? 1 : 0;
  j["fit"] = {{"iterations", m.iterations},
              {"points", m.points},
              {"parameters", m.parameters},
              {"chi2", m.chi2},
              {"reduced_chi2", m.reduced_chi2},
              {"used", used},
              {"left_out", m.reflections.size() - used}};
  // Made an array explicitly; a model without reflections would otherwise give null instead of [].
  j["reflections"] = ojson::array();
  for (const ModelReflection& r : m.reflections) j["reflections"].push_back(reflection_json(r));
  return j.dump(2) + "\n";
}

// Three checks in a fixed order: the text must be JSON, then follow the schema, then hold figures
// within bounds. The field access between the last two depends on the schema check for the
// presence and type of each key. `name` only labels the errors.
InstrumentModel model_from_json(const std::string& text, const std::string& name) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    throw InputError(name + ": not a JSON file (" + e.what() + ")");
  }
  const std::vector<std::string> errors = validate_json(json::parse(MODEL_SCHEMA), j);
  if (!errors.empty()) {
    // All the schema's complaints go into one message, a line each, so that a file with several
    // faults needs only one attempt to show them.
    std::string what = name + ": not an instrument model of this program:";
    for (const std::string& e : errors) what += "\n  " + e;
    throw InputError(what);
  }
  InstrumentModel m;
  read_standard(j.at("standard"), m);
  const json& r = j.at("radiation");
  // A missing "ka2" becomes 0, the same value InstrumentModel uses for a radiation without the
  // line.
  m.radiation = {r.at("ka1").get<double>(), r.value("ka2", 0.0), r.at("ratio").get<double>()};
  m.radiation_from = r.at("from").get<std::string>();
  m.law = law_of(j.at("profile"));
  m.sigma = law_of(j.at("profile").at("uncertainties"));
  m.range_lo = j.at("range")[0].get<double>();
  m.range_hi = j.at("range")[1].get<double>();
  // The counts of used and left-out reflections are not read back, as they follow from the
  // reflections themselves.
  const json& f = j.at("fit");
  m.iterations = f.at("iterations").get<std::size_t>();
  m.points = f.at("points").get<std::size_t>();
  m.parameters = f.at("parameters").get<std::size_t>();
  m.chi2 = f.at("chi2").get<double>();
  m.reduced_chi2 = f.at("reduced_chi2").get<double>();
  for (const json& x : j.at("reflections")) m.reflections.push_back(reflection_of(x));
  // Last, because it works on the filled model; a model out of bounds throws and is never
  // returned.
  check_sound(m, name);
  return m;
}

// An empty file opens without error but gives empty text, which model_from_json refuses as not
// being JSON.
InstrumentModel read_model_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return model_from_json(ss.str(), path);
}

}  // namespace granul
