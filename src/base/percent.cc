#include "base/percent.h"

#include <bit>

namespace msgsieve {

namespace {

// q and r of (part * 2^k) / whole, by long division one bit of the shift at
// a time, so that nothing wider than 64 bits is needed (32-bit ARM has no
// 128-bit integers). The callers keep q below 2^41.
void DivideShifted(std::uint64_t part, int k, std::uint64_t whole, std::uint64_t& q,
                   std::uint64_t& r) {
  q = part / whole;
  r = part % whole;
  for (int i = 0; i < k; ++i) {
    const bool carry = (r >> 63) != 0;
    r <<= 1;
    q <<= 1;
    if (carry || r >= whole) {
      r -= whole;
      q |= 1;
    }
  }
}

// x rounded to 40 significant bits, ties away from zero.
std::uint64_t RoundTo40Bits(std::uint64_t x) {
  const int bits = std::bit_width(x);
  if (bits <= 40) return x;
  const int s = bits - 40;
  const std::uint64_t half = std::uint64_t{1} << (s - 1);
  const std::uint64_t low = x & ((std::uint64_t{1} << s) - 1);
  x >>= s;
  if (low >= half) ++x;
  return x << s;
}

}  // namespace

int PercentOf(std::uint64_t part, std::uint64_t whole) {
  if (part == 0 || whole == 0) return 0;
  // q = part / whole as m * 2^-k with 2^39 <= m < 2^40; part <= whole keeps
  // k at 39 or more.
  int k = 39 + std::bit_width(whole) - std::bit_width(part);
  if (k < 0) k = 0;
  std::uint64_t m, rem;
  for (;;) {
    DivideShifted(part, k, whole, m, rem);
    if (m < (std::uint64_t{1} << 39)) {
      ++k;
    } else if (m >= (std::uint64_t{1} << 40) && k > 0) {
      --k;
    } else {
      break;
    }
  }
  if (rem >= whole - rem) ++m;  // nearest, ties away from zero
  // m may have reached 2^40; the value is the same with one bit less.
  const std::uint64_t p = RoundTo40Bits(m * 100);
  return k >= 64 ? 0 : static_cast<int>(p >> k);
}

}  // namespace msgsieve
