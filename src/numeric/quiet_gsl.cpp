// GSL's error handler turned off once for the whole process.
#include "numeric/quiet_gsl.h"

#include <gsl/gsl_errno.h>

#include <mutex>

namespace granul {

void quiet_gsl() {
  static std::once_flag once;
  std::call_once(once, [] { gsl_set_error_handler_off(); });
}

}  // namespace granul
