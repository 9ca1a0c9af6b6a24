#include "core/percent.h"

namespace msgsieve {

namespace {

using u128 = unsigned __int128;

int BitLength(u128 x) {
  int n = 0;
  while (x != 0) {
    ++n;
    x >>= 1;
  }
  return n;
}

// x rounded to 40 significant bits, ties away from zero.
u128 RoundTo40Bits(u128 x) {
  int bits = BitLength(x);
  if (bits <= 40) return x;
  int s = bits - 40;
  u128 half = static_cast<u128>(1) << (s - 1);
  u128 low = x & ((static_cast<u128>(1) << s) - 1);
  x >>= s;
  if (low >= half) ++x;
  return x << s;
}

}  // namespace

int PercentOf(std::uint64_t part, std::uint64_t whole) {
  if (part == 0 || whole == 0) return 0;
  // q = part / whole as m * 2^-k with 2^39 <= m < 2^40.
  int k = 39 + BitLength(whole) - BitLength(part);
  if (k < 0) k = 0;
  for (;;) {
    u128 scaled = static_cast<u128>(part) << k;
    if (scaled / whole < (static_cast<u128>(1) << 39)) {
      ++k;
    } else if (scaled / whole >= (static_cast<u128>(1) << 40)) {
      --k;
    } else {
      break;
    }
  }
  u128 scaled = static_cast<u128>(part) << k;
  u128 m = scaled / whole;
  u128 rem = scaled % whole;
  if (2 * rem >= whole) ++m;  // nearest, ties away from zero
  // m may have reached 2^40; the value is the same with one bit less.
  u128 p = RoundTo40Bits(m * 100);
  return static_cast<int>(p >> k);
}

}  // namespace msgsieve
