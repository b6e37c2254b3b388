// granul.read_pattern: a measured pattern file as numpy arrays and the metadata its reader finds.
#pragma once

#include <pybind11/pybind11.h>

#include "formats/measured_pattern.h"

namespace granul::python {

// The pattern as a dict: two_theta, intensity and sigma (None where the file gives no
// uncertainties) as float64 arrays; counted, counting_time, ka1, ka2, ka2_ratio (None where the
// file gives none), scan, format, title, date, source, notes.
pybind11::dict pattern_dict(const MeasuredPattern& p, int scan);

void add_read_pattern(pybind11::module_& m);

}  // namespace granul::python
