// A lognormal distribution of sphere diameters from the area- and volume-weighted column
// lengths (Krill & Birringer 1998, Phil. Mag. A 77, 621; Langford, Louer & Scardi 2000,
// J. Appl. Cryst. 33, 964).
#pragma once

#include "fit/weighted_line.h"

namespace granul::fit {

// Diameters lognormal with median m and logarithmic width sigma have <D^k> = m^k exp(k^2 s^2/2).
// Spheres have D_A = (2/3) <D^3>/<D^2> = (2/3) m exp(5 sigma^2 / 2) and
// D_V = (3/4) <D^4>/<D^3> = (3/4) m exp(7 sigma^2 / 2), so D_V / D_A = (9/8) exp(sigma^2).
struct LognormalSpheres {
  Figure median;         // m, angstrom
  Figure width;          // sigma
  Figure width_squared;  // sigma^2
  Figure number_mean;    // <D> = m exp(sigma^2 / 2)
  Figure area_mean;      // <D^3>/<D^2> = m exp(5 sigma^2 / 2) = (3/2) D_A
  Figure volume_mean;    // <D^4>/<D^3> = m exp(7 sigma^2 / 2) = (4/3) D_V
};

// Refused when D_V / D_A <= 9/8 (no lognormal of spheres gives it) or a size is not positive.
// The covariance of D_A and D_V (angstrom^2) is 0 for independent figures.
Refusable<LognormalSpheres> lognormal_spheres(const Figure& area_size, const Figure& volume_size,
                                              double covariance = 0.0);

}  // namespace granul::fit
