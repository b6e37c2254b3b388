// What the adapters to GSL's solvers share: GSL told not to abort, and a solver's final status
// said in words.
#pragma once

#include <cstddef>
#include <string>

namespace granul {

// GSL aborts on an error unless told not to; every call of its solvers checks the status.
void quiet_gsl();

// Empty for success; else why the solver stopped.
std::string stopped_reason(int status, std::size_t max_iterations);

}  // namespace granul
