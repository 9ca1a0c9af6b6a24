// The one floating-point value of the system: a whole percentage.
//
// q = part / whole and p = q * 100 are each rounded to a significand of 40
// bits (nearest, ties away from zero); the result is p cut toward zero. For
// 0 < part <= whole < 32768 this is the integer part of 100 * part / whole,
// except that exactly 61 % gives 60. It is computed exactly in integers, so it
// holds for counts of any size.
#ifndef MSGSIEVE_BASE_PERCENT_H_
#define MSGSIEVE_BASE_PERCENT_H_

#include <cstdint>

namespace msgsieve {

// For 0 <= part <= whole and whole > 0; gives 0 to 100.
int PercentOf(std::uint64_t part, std::uint64_t whole);

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_PERCENT_H_
