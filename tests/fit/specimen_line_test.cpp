// The specimen line against the numerical convolution of the instrument's doublet with the
// specimen Voigt, for symmetric and asymmetric instrument lines, and its derivatives against
// differences.
#include "fit/specimen_line.h"

#include <gtest/gtest.h>

#include "support/synthetic_specimen.h"

namespace granul {
namespace {

const Radiation CU{1.5405929, 1.5444140, 0.5};
const Radiation CU_KA1{1.5405929, 0, 0};
const WidthLaw LAW{0.004, -0.003, 0.0030, 0.045, 0.005, {0, 0, 0}};

TEST(SpecimenLine, EqualsTheNumericalConvolution) {
  struct Case {
    Radiation r;
    SpecimenLine line;
  };
  for (const Case& c : {Case{CU, {40, 100, 0.05, 0.08}}, Case{CU, {140, 100, 0.3, 0.02}},
                        Case{CU, {60, 100, 0, 0.1}}, Case{CU, {60, 100, 0.1, 0}},
                        Case{CU_KA1, {90, 100, 0.04, 0.04}}}) {
    const InstrumentProfile inst{LAW, c.r};
    const SpecimenLineProfile line(inst, c.line);
    for (double dx : {-3.0, -0.3, -0.05, 0.0, 0.1, 0.4, 0.8, 25.0}) {
      SCOPED_TRACE(testing::Message() << c.line.position << " ratio " << c.r.ratio << " at " << dx);
      const double tt = c.line.position + dx;
      const double expected = test::convolved_line(inst, c.line, tt);
      EXPECT_NEAR(line.value(tt), expected, 1e-7 * expected);
    }
  }
}

// On a symmetric line and on an asymmetric one, whose odd part has its own derivatives.
TEST(SpecimenLine, GradientMatchesDifferences) {
  WidthLaw asymmetric = LAW;
  asymmetric.A = {0.02, 0.25, -0.2};
  const SpecimenLine l{50, 200, 0.06, 0.09};
  const double h = 1e-6;
  for (const WidthLaw& law : {LAW, asymmetric})
    for (double dx : {-0.2, 0.0, 0.05, 0.2, 1.5}) {
      SCOPED_TRACE(testing::Message() << law.A[0] << " at " << dx);
      const InstrumentProfile inst{law, CU};
      const double tt = l.position + dx;
      const LineGradient g = SpecimenLineProfile(inst, l).gradient(tt);
      auto diff = [&](auto change) {
        SpecimenLine up = l, down = l;
        change(up, h);
        change(down, -h);
        return (SpecimenLineProfile(inst, up).value(tt) -
                SpecimenLineProfile(inst, down).value(tt)) /
               (2 * h);
      };
      const double scale = 1e-6 * g.value / 0.01;
      const double slope = g.value / 0.1;  // a line of about 0.1 degree
      EXPECT_NEAR(g.value, SpecimenLineProfile(inst, l).value(tt), 1e-12 * g.value);
      // The position derivative leaves out how the instrument's widths follow the angle, which
      // shows at the top, where the slope itself vanishes.
      EXPECT_NEAR(g.d_position, diff([](SpecimenLine& s, double d) { s.position += d; }),
                  1e-2 * std::abs(g.d_position) + 1e-3 * slope);
      EXPECT_NEAR(g.d_area, g.value / l.area, 1e-12);
      EXPECT_NEAR(g.d_cauchy, diff([](SpecimenLine& s, double d) { s.cauchy += d; }), scale);
      EXPECT_NEAR(g.d_gauss, diff([](SpecimenLine& s, double d) { s.gauss += d; }), scale);
    }
}

// An asymmetric instrument line: the even part exact, the odd part on its grid (the last line
// ten times the instrument's width, its grid some thousand steps); held to a 1e-5 of the line's
// height, at the centre, on both flanks and in both tails.
TEST(SpecimenLine, AsymmetricLineEqualsTheNumericalConvolution) {
  WidthLaw law = LAW;
  law.A = {0.02, 0.25, -0.2};  // asymmetry -0.18 at 2-theta 40, -0.02 at 80
  for (const SpecimenLine& l :
       {SpecimenLine{40, 100, 0.05, 0.08}, SpecimenLine{40, 100, 0.02, 0.01},
        SpecimenLine{80, 100, 0.2, 0.05}, SpecimenLine{80, 100, 0.9, 0.4}}) {
    const InstrumentProfile inst{law, CU};
    const SpecimenLineProfile line(inst, l);
    const double top = test::convolved_line(inst, l, l.position);
    for (double dx : {-3.0, -0.3, -0.1, -0.04, 0.0, 0.03, 0.1, 0.4, 0.8, 25.0}) {
      SCOPED_TRACE(testing::Message() << l.position << " " << l.cauchy << " at " << dx);
      const double tt = l.position + dx;
      EXPECT_NEAR(line.value(tt), test::convolved_line(inst, l, tt), 1e-5 * top);
    }
  }
}

}  // namespace
}  // namespace granul
