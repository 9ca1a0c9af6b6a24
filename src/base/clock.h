// The operating system's local date and time.
#ifndef MSGSIEVE_BASE_CLOCK_H_
#define MSGSIEVE_BASE_CLOCK_H_

#include <cstdint>

namespace msgsieve {

struct ClockReading {
  std::uint16_t Year = 0;
  std::uint16_t Month = 0;
  std::uint16_t Day = 0;
  std::uint16_t Hour = 0;
  std::uint16_t Minute = 0;
  std::uint16_t Second = 0;
};

ClockReading ReadClock();

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_CLOCK_H_
