/*
 * Takes the current time from the system and breaks it down into local calendar fields, dropping
 * the microseconds.
 */
#include "base/clock.h"

#include <sys/time.h>
#include <time.h>

namespace msgsieve {

ClockReading ReadClock() {
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  struct tm t;
  time_t seconds = tv.tv_sec;
  ::localtime_r(&seconds, &t);
  ClockReading c;
  c.Year = static_cast<std::uint16_t>(t.tm_year + 1900);
  c.Month = static_cast<std::uint16_t>(t.tm_mon + 1);
  c.Day = static_cast<std::uint16_t>(t.tm_mday);
  c.Hour = static_cast<std::uint16_t>(t.tm_hour);
  c.Minute = static_cast<std::uint16_t>(t.tm_min);
  // tm_sec can be 60 in a leap second; it is given as 59.
  c.Second = static_cast<std::uint16_t>(t.tm_sec > 59 ? 59 : t.tm_sec);
  return c;
}

}  // namespace msgsieve
