// Local wall-clock date and time.
#pragma once

namespace granul {

struct LocalTime {
  int year;    // e.g. 2026
  int month;   // 1..12
  int day;     // 1..31
  int hour;    // 0..23
  int minute;  // 0..59
  int second;  // 0..59 (60 on a leap second)
};

LocalTime local_now();

}  // namespace granul
