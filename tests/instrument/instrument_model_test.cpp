// A model file whose figures no instrument has (U = 1e308, a wavelength of a kilometre) is
// refused when it is read, the field named; a sound model reads back as it was written.
#include "instrument/instrument_model.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/errors.h"

namespace granul {
namespace {

// A model of three used reflections of a cubic LaB6-like standard, with plausible figures.
InstrumentModel sound_model() {
  InstrumentModel m;
  m.file = "std.xy";
  m.format = "text columns";
  m.title = "standard";
  m.date = "2026-01-01";
  m.cell = make_cell({4.1569});
  m.scan_lo = 20;
  m.scan_hi = 90;
  m.radiation = {1.5405929, 1.5444274, 0.5};
  m.radiation_from = "the file";
  // The Gaussian part 0.004 tan^2 - 0.003 tan + 0.003 stays positive at every angle: its least
  // value, at tan = 0.375, is about 0.0024. No width of this law is therefore a ground for
  // refusal.
  m.law = {0.004, -0.003, 0.003, 0.045, 0.005, {0.02, 0.25, -0.2}};
  m.sigma = {1e-4, 1e-4, 1e-4, 1e-3, 1e-3, {1e-3, 1e-3, 1e-3}};
  m.range_lo = 21.4;
  m.range_hi = 37.4;
  m.iterations = 12;
  m.points = 600;
  m.parameters = 20;
  m.chi2 = 590;
  // 590 over 600 points less 20 parameters is 590 / 580 = 1.017, given here to two decimals; the
  // 600 points are the three windows of 200 below.
  m.reduced_chi2 = 1.02;
  for (const auto& [hkl, tt] : std::vector<std::pair<Hkl, double>>{
           {{1, 0, 0}, 21.36}, {{1, 1, 0}, 30.38}, {{1, 1, 1}, 37.44}}) {
    ModelReflection r;
    r.hkl = hkl;
    r.bragg = r.position = tt;
    r.sigma_position = 1e-4;
    r.area = r.sigma_area = 1;
    r.lo = tt - 1;
    r.hi = tt + 1;
    r.points = 200;
    r.law = r.own = {0.05, 0.04, 0.1};
    r.measured_fwhm = r.model_fwhm = 0.08;
    r.measured_ib = r.model_ib = 0.1;
    r.rwp = 0.03;
    r.reduced_chi2 = 1;
    m.reflections.push_back(r);
  }
  return m;
}

TEST(InstrumentModelFile, AbsurdFiguresAreRefusedNamingTheField) {
  const nlohmann::json model = nlohmann::json::parse(model_json(sound_model()));
  // The unchanged model must read first: a refusal below then comes from the one figure replaced.
  EXPECT_NO_THROW(model_from_json(model.dump(), "m.json"));
  struct Case {
    nlohmann::json::json_pointer at;
    double value;
    const char* field;
  };
  // Each value is a finite double, 1e308 included, so it survives the dump and the parse as a
  // number and has to be refused for its size or sign.
  const Case cases[] = {
      {nlohmann::json::json_pointer("/profile/gauss_fwhm2/U"), 1e308, "profile.gauss_fwhm2.U"},
      {nlohmann::json::json_pointer("/profile/lorentz_fwhm/Y"), -50, "profile.lorentz_fwhm.Y"},
      {nlohmann::json::json_pointer("/profile/asymmetry/A2"), 3, "profile.asymmetry.A2"},
      {nlohmann::json::json_pointer("/profile/uncertainties/gauss_fwhm2/W"), 1e300,
       "profile.uncertainties.gauss_fwhm2.W"},
      {nlohmann::json::json_pointer("/radiation/ka1"), 1e13, "radiation.ka1"},
      {nlohmann::json::json_pointer("/standard/cell/a"), 1e200, "standard.cell.a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    nlohmann::json bad = model;
    // The pointer overwrites one figure in a fresh copy, so no bad value carries over to the next
    // case.
    bad[c.at] = c.value;
    try {
      model_from_json(bad.dump(), "m.json");
      ADD_FAILURE() << "read";
    } catch (const InputError& e) {
      // rfind with position 0 tests the start of the message, for example "m.json, radiation.ka1:
      // "; the wording after the field is left free.
      EXPECT_EQ(std::string(e.what()).rfind("m.json, " + std::string(c.field) + ": ", 0), 0u)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace granul
