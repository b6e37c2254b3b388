// Local wall-clock date and time, on a 24-hour clock.
#include "platform/clock.h"

#include <ctime>

namespace granul {

LocalTime local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

}  // namespace granul
