// The whole-pattern fit of 24 broadened lines on 5000 points (Cu K-alpha doublet, 2-theta 20 to
// 145 in 0.025-degree steps), from starting values 0.01 degree off, on a symmetric and an
// asymmetric instrument line; the bundled example's fit (the NIST standard, then the specimen's
// whole pattern), each phase alone and both together; and one evaluation of the Voigt.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "fit/fit_run.h"
#include "fit/pattern_fit.h"
#include "fit/voigt.h"
#include "formats/readers.h"
#include "instrument/instrument_run.h"

namespace {

using namespace granul;

const Radiation CU{1.5405929, 1.5444140, 0.5};
const WidthLaw SYMMETRIC{0.004, -0.003, 0.0030, 0.045, 0.005, {0, 0, 0}};
const WidthLaw ASYMMETRIC{0.004, -0.003, 0.0030, 0.045, 0.005, {0.02, 0.25, -0.2}};

std::vector<SpecimenLine> lines() {
  std::vector<SpecimenLine> out;
  for (int k = 0; k < 24; ++k) {
    const double tt = 22 + 5.2 * k;
    out.push_back({tt, 400.0 / (1 + 0.02 * k), 0.05 + 0.002 * k, 0.04 + 0.003 * k});
  }
  return out;
}

MeasuredPattern pattern(const InstrumentProfile& instrument) {
  MeasuredPattern p;
  p.counts = true;
  std::vector<SpecimenLineProfile> profiles;
  for (const SpecimenLine& l : lines()) profiles.emplace_back(instrument, l);
  for (int i = 0; i < 5000; ++i) {
    const double tt = 20 + 0.025 * i;
    double y = 100 - 0.2 * (tt - 20);
    for (const auto& l : profiles) y += l.value(tt);
    p.two_theta.push_back(tt);
    p.y.push_back(std::round(y));
  }
  return p;
}

// Argument 0: a symmetric instrument line; 1: an asymmetric one, whose odd part is convolved
// numerically.
void BM_FitTwentyFourLines(benchmark::State& state) {
  const InstrumentProfile instrument{state.range(0) ? ASYMMETRIC : SYMMETRIC, CU};
  const MeasuredPattern p = pattern(instrument);
  PatternFitSetup s;
  s.lo = 20;
  s.hi = 145;
  for (const SpecimenLine& l : lines()) s.positions.push_back(l.position + 0.01);
  for (auto _ : state) {
    const PatternFit fit = fit_pattern(p, instrument, s);
    if (!fit.converged) state.SkipWithError(fit.reason.c_str());
    state.counters["iterations"] = double(fit.iterations);
  }
}
BENCHMARK(BM_FitTwentyFourLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The bundled example as `granul fit --standard ... --specimen examples/LAB6NC.xye` runs it.
FitOptions example_options() {
  const std::string dir = std::string(GRANUL_SOURCE_DIR) + "/examples/";
  FitOptions o;
  o.standard = dir + "data/nist_srm660c_lab6_cuka.cif";
  o.standard_cell = {4.15678};
  o.standard_space_group = "Pm-3m";
  o.specimen = dir + "LAB6NC.xye";
  o.cell = {4.15678};
  o.space_group = "Pm-3m";
  return o;
}

InstrumentModel example_instrument(const FitOptions& o) {
  InstrumentOptions io;
  io.standard = o.standard;
  io.cell = o.standard_cell;
  io.space_group = o.standard_space_group;
  MeasuredPattern p = read_measured_file(o.standard);
  const StandardSetup setup = set_up_standard(p, io);
  return fit_standard(p, setup);
}

void BM_FitExampleStandard(benchmark::State& state) {
  const FitOptions o = example_options();
  for (auto _ : state) benchmark::DoNotOptimize(example_instrument(o));
}
BENCHMARK(BM_FitExampleStandard)->Unit(benchmark::kMillisecond);

// The specimen's 24 lines on the instrument fitted once beforehand.
void BM_FitExampleSpecimen(benchmark::State& state) {
  FitOptions o = example_options();
  const SpecimenFit whole = fit_specimen(o);
  for (auto _ : state) {
    const PatternFit fit = fit_pattern(whole.specimen, {whole.instrument.law, whole.radiation},
                                       whole.setup);
    if (!fit.converged) state.SkipWithError(fit.reason.c_str());
    state.counters["iterations"] = double(fit.iterations);
  }
}
BENCHMARK(BM_FitExampleSpecimen)->Unit(benchmark::kMillisecond);

void BM_FitExample(benchmark::State& state) {
  const FitOptions o = example_options();
  for (auto _ : state) benchmark::DoNotOptimize(fit_specimen(o));
}
BENCHMARK(BM_FitExample)->Unit(benchmark::kMillisecond);

void BM_Voigt(benchmark::State& state) {
  double x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(voigt(x, 0.1, 0.08));
    x = x > 3 ? 0 : x + 0.01;
  }
}
BENCHMARK(BM_Voigt);

}  // namespace

BENCHMARK_MAIN();
