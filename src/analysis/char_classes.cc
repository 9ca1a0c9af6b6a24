#include "analysis/char_classes.h"

#include <cstring>

#include "base/byte_vectors.h"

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

#if MSGSIEVE_BYTE_VECTORS

namespace {

constexpr std::size_t kLanes = kVectorBytes;
// A lane counter wraps after 255 additions; flush before that.
constexpr std::size_t kBlocksPerFlush = 255;

inline std::uint64_t SumLanes(Bytes v) {
  // Adds the bytes of each half pairwise into 16-bit fields, and those with
  // one multiplication into the top field.
  std::uint64_t half[2];
  std::memcpy(half, &v, sizeof half);
  std::uint64_t s = 0;
  for (std::uint64_t h : half) {
    h = (h & 0x00FF00FF00FF00FFULL) + ((h >> 8) & 0x00FF00FF00FF00FFULL);
    s += (h * 0x0001000100010001ULL) >> 48;
  }
  return s;
}

// All ones in the lanes whose code lies in [lo, hi], else zero: the range is
// moved to the bottom of the signed bytes, so that one signed comparison
// tests it (hi - lo below 255).
inline Bytes InRange(Bytes v, unsigned char lo, unsigned char hi) {
  SignedBytes moved = (SignedBytes)(v + SplatBytes(static_cast<unsigned char>(0x80 - lo)));
  SignedBytes limit = (SignedBytes)SplatBytes(static_cast<unsigned char>(hi - lo - 127));
  return (Bytes)(limit > moved);
}

}  // namespace

void CountClasses(const unsigned char* p, std::size_t n, ClassCounts& counts) {
  const Bytes kcr = SplatBytes(0x0D), klf = SplatBytes(0x0A);
  std::size_t i = 0;
  while (n - i >= kLanes) {
    // Ordinary and box-drawing codes together are 0x20 to 0x7E and 0xAE to
    // 0xDF; garbage is what is neither these nor CR nor LF.
    Bytes acc_ordinary_or_box = {}, acc_box = {}, acc_cr = {}, acc_lf = {};
    std::size_t blocks = (n - i) / kLanes;
    if (blocks > kBlocksPerFlush) blocks = kBlocksPerFlush;
    for (std::size_t b = 0; b < blocks; ++b, i += kLanes) {
      Bytes v = LoadBytes(p + i);
      // Comparisons give all-ones lanes; subtracting them counts one.
      acc_ordinary_or_box -= InRange(v, 0x20, 0x7E) | InRange(v, 0xAE, 0xDF);
      acc_box -= InRange(v, 0xB3, 0xDE);
      acc_cr -= (Bytes)(v == kcr);
      acc_lf -= (Bytes)(v == klf);
    }
    std::uint64_t ob = SumLanes(acc_ordinary_or_box), bx = SumLanes(acc_box);
    std::uint64_t cr = SumLanes(acc_cr), lf = SumLanes(acc_lf);
    counts.box += bx;
    counts.cr += cr;
    counts.lf += lf;
    counts.garbage += blocks * kLanes - ob - cr - lf;
  }
  CountClassesPlain(p + i, n - i, counts);
}

#else

void CountClasses(const unsigned char* p, std::size_t n, ClassCounts& counts) {
  CountClassesPlain(p, n, counts);
}

#endif

}  // namespace msgsieve
