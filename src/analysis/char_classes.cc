#include "analysis/char_classes.h"

#include <cstring>

namespace msgsieve {

namespace {

struct ClassTable {
  CharClass of[256];
  constexpr ClassTable() : of() {
    for (int c = 0; c < 256; ++c) of[c] = ClassOf(static_cast<unsigned char>(c));
  }
};

constexpr ClassTable kTable;

}  // namespace

void CountClassesPlain(const unsigned char* p, std::size_t n, ClassCounts& counts) {
  std::uint64_t by_class[5] = {};
  const ClassTable& t = kTable;
  for (std::size_t i = 0; i < n; ++i) ++by_class[static_cast<int>(t.of[p[i]])];
  counts.garbage += by_class[static_cast<int>(CharClass::kGarbage)];
  counts.box += by_class[static_cast<int>(CharClass::kBox)];
  counts.cr += by_class[static_cast<int>(CharClass::kCarriageReturn)];
  counts.lf += by_class[static_cast<int>(CharClass::kLineFeed)];
}

#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__aarch64__)

namespace {

constexpr std::size_t kLanes = 16;
typedef unsigned char Bytes __attribute__((vector_size(kLanes)));
// A lane counter wraps after 255 additions; flush before that.
constexpr std::size_t kBlocksPerFlush = 255;

inline std::uint64_t SumLanes(Bytes v) {
  std::uint64_t s = 0;
  for (std::size_t i = 0; i < kLanes; ++i) s += v[i];
  return s;
}

inline Bytes Splat(unsigned char c) {
  Bytes v;
  for (std::size_t i = 0; i < kLanes; ++i) v[i] = c;
  return v;
}

}  // namespace

void CountClasses(const unsigned char* p, std::size_t n, ClassCounts& counts) {
  const Bytes k20 = Splat(0x20), k5f = Splat(0x5F), kae = Splat(0xAE), k05 = Splat(0x05);
  const Bytes kdf = Splat(0xDF), kb3 = Splat(0xB3), k2c = Splat(0x2C);
  const Bytes kcr = Splat(0x0D), klf = Splat(0x0A);
  std::size_t i = 0;
  while (n - i >= kLanes) {
    Bytes acc_ord = {}, acc_box = {}, acc_cr = {}, acc_lf = {};
    std::size_t blocks = (n - i) / kLanes;
    if (blocks > kBlocksPerFlush) blocks = kBlocksPerFlush;
    for (std::size_t b = 0; b < blocks; ++b, i += kLanes) {
      Bytes v;
      std::memcpy(&v, p + i, kLanes);
      // Comparisons give all-ones lanes; subtracting them counts one.
      Bytes ord = (Bytes)((Bytes)(v - k20) < k5f) | (Bytes)((Bytes)(v - kae) < k05) |
                  (Bytes)(v == kdf);
      acc_ord -= ord;
      acc_box -= (Bytes)((Bytes)(v - kb3) < k2c);
      acc_cr -= (Bytes)(v == kcr);
      acc_lf -= (Bytes)(v == klf);
    }
    std::uint64_t o = SumLanes(acc_ord), bx = SumLanes(acc_box);
    std::uint64_t cr = SumLanes(acc_cr), lf = SumLanes(acc_lf);
    counts.box += bx;
    counts.cr += cr;
    counts.lf += lf;
    counts.garbage += blocks * kLanes - o - bx - cr - lf;
  }
  CountClassesPlain(p + i, n - i, counts);
}

#else

void CountClasses(const unsigned char* p, std::size_t n, ClassCounts& counts) {
  CountClassesPlain(p, n, counts);
}

#endif

}  // namespace msgsieve
