// GSL calls abort the process on an error unless told not to; its callers check each status.
#pragma once

namespace granul {

// Turns GSL's abort-on-error handler off, once per process (thread-safe); every adapter to a
// GSL solver calls it before its first GSL call.
void quiet_gsl();

}  // namespace granul
