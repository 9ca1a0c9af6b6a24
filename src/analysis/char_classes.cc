#include "analysis/char_classes.h"

#include <cstring>

#include "base/byte_vectors.h"
#include "base/dos_files.h"

namespace msgsieve {

namespace {

constexpr unsigned char kEndMark = kEndOfFileMark;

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

namespace {

// The end of a block after the vector loop, from byte i on: the first 26
// in p[i, n) ends the count, else limit does.
BlockScan FinishBlock(const unsigned char* p, std::size_t n, std::size_t limit, std::size_t i,
                      bool vectors, ClassCounts& counts) {
  BlockScan r;
  const void* eof = std::memchr(p + i, kEndMark, n - i);
  r.end_mark = eof != nullptr;
  r.counted = eof ? static_cast<std::size_t>(static_cast<const unsigned char*>(eof) - p) : limit;
  if (vectors) {
    CountClasses(p + i, r.counted - i, counts);
  } else {
    CountClassesPlain(p + i, r.counted - i, counts);
  }
  return r;
}

}  // namespace

BlockScan ScanBlockPlain(const unsigned char* p, std::size_t n, std::size_t limit, bool find_marker,
                         ClassCounts& counts) {
  BlockScan r = FinishBlock(p, n, limit, 0, false, counts);
  r.marker_from = find_marker ? 0 : r.counted;
  return r;
}

#if MSGSIEVE_BYTE_VECTORS

namespace {

#define MSGSIEVE_ALWAYS_INLINE inline __attribute__((always_inline))

// The loop below is written once for 16- and 32-byte vectors: U is the
// vector of unsigned bytes, S that of signed ones. Its helpers are always
// inlined, so a 32-byte vector never crosses a call, and the compilers'
// note that such a call would pass it differently without AVX does not
// apply. Clang honours the pragma; GCC gives the note where it
// instantiates the templates, past any pragma, so the build turns it off
// for this file too (CMakeLists.txt).
#pragma GCC diagnostic ignored "-Wpsabi"

template <class U>
MSGSIEVE_ALWAYS_INLINE U Load(const unsigned char* p) {
  U v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class U>
MSGSIEVE_ALWAYS_INLINE U Splat(unsigned char c) {
  U v;
  for (std::size_t i = 0; i < sizeof v; ++i) v[i] = c;
  return v;
}

// True when a lane of v is not zero.
template <class U>
MSGSIEVE_ALWAYS_INLINE bool Any(U v) {
  std::uint64_t w[sizeof v / 8];
  std::memcpy(w, &v, sizeof v);
  std::uint64_t any = 0;
  for (std::uint64_t x : w) any |= x;
  return any != 0;
}

template <class U>
MSGSIEVE_ALWAYS_INLINE std::uint64_t SumLanes(U v) {
  // Adds the bytes of each 64-bit word pairwise into 16-bit fields, and
  // those with one multiplication into the top field.
  std::uint64_t w[sizeof v / 8];
  std::memcpy(w, &v, sizeof v);
  std::uint64_t s = 0;
  for (std::uint64_t h : w) {
    h = (h & 0x00FF00FF00FF00FFULL) + ((h >> 8) & 0x00FF00FF00FF00FFULL);
    s += (h * 0x0001000100010001ULL) >> 48;
  }
  return s;
}

// The range tests move [lo, hi] to the bottom of the signed bytes, so that
// one signed comparison tests it (hi - lo below 255). With SSE2 a lane
// counter counts the codes outside a range (the comparison then leaves its
// result where the moved bytes were, which saves a register copy); with
// AVX2 it counts those inside (GCC makes the comparison for "outside" two
// instructions there).
template <class U>
constexpr bool kCountOutside = sizeof(U) == 16;

// All ones in the lanes whose code lies in [lo, hi] (outside it where
// kCountOutside), else zero.
template <class U, class S>
MSGSIEVE_ALWAYS_INLINE U RangeTest(U v, unsigned char lo, unsigned char hi) {
  S moved = (S)(v + Splat<U>(static_cast<unsigned char>(0x80 - lo)));
  if (kCountOutside<U>) return (U)(moved > (S)Splat<U>(static_cast<unsigned char>(hi - lo - 128)));
  return (U)((S)Splat<U>(static_cast<unsigned char>(hi - lo - 127)) > moved);
}

// Lane counters of the classes, each lane a count of the bytes of its
// position: ordinary and box-drawing codes together are 0x20 to 0x7E and
// 0xAE to 0xDF, garbage is what is neither these nor CR nor LF. The first
// two count what RangeTest gives.
template <class U>
struct LaneCounts {
  U ordinary_or_box{}, box{}, cr{}, lf{};
};

template <class U, class S>
MSGSIEVE_ALWAYS_INLINE void Tally(U v, LaneCounts<U>& c) {
  // Comparisons give all-ones lanes; subtracting them counts one.
  const U low = RangeTest<U, S>(v, 0x20, 0x7E), high = RangeTest<U, S>(v, 0xAE, 0xDF);
  c.ordinary_or_box -= kCountOutside<U> ? low & high : low | high;
  c.box -= RangeTest<U, S>(v, 0xB3, 0xDE);
  c.cr -= (U)(v == Splat<U>(0x0D));
  c.lf -= (U)(v == Splat<U>(0x0A));
}

enum class GroupStop : std::uint8_t { kRoom, kEndMark, kMarkerStart };

struct GroupsEnd {
  std::size_t at;
  GroupStop why;
};

// The vectors of a group, tested together for a 26 and a marker start: two
// of 16 bytes leave SSE2's 16 registers room for the class counters and
// their constants; four of 32 bytes measured faster with AVX2.
template <class U>
constexpr std::size_t kVectorsPerGroup = sizeof(U) == 16 ? 2 : 4;
// A lane takes kVectorsPerGroup counts a group and wraps after 255, so the
// counters are flushed before.
template <class U>
constexpr std::size_t kGroupsPerFlush = 255 / kVectorsPerGroup<U>;

// True when " go_", which both markers begin with, begins in p[0, n) (the
// bytes up to n + 3 are read). Seldom called: kept out of the loops.
__attribute__((noinline)) bool HoldsCommonStart(const unsigned char* p, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    if (p[k] == ' ' && std::memcmp(p + k, " go_", 4) == 0) return true;
  }
  return false;
}

// Counts the groups of p[i, stop), up to the first that holds a 26 (with
// kEnd) or where " go_" begins (with kMarker; the bytes up to stop + 3 are
// read). Returns where it stopped and why; the group it stopped at is not
// counted.
template <class U, class S, bool kEnd, bool kMarker>
MSGSIEVE_ALWAYS_INLINE GroupsEnd CountGroups(const unsigned char* p, std::size_t i,
                                             std::size_t stop, ClassCounts& counts) {
  constexpr std::size_t kW = sizeof(U), kVectors = kVectorsPerGroup<U>, kGroup = kVectors * kW;
  GroupStop why = GroupStop::kRoom;
  while (why == GroupStop::kRoom && i + kGroup <= stop) {
    LaneCounts<U> lanes;
    std::size_t groups = 0;
    for (; groups < kGroupsPerFlush<U> && i + kGroup <= stop; ++groups, i += kGroup) {
      if (kEnd || kMarker) {
        U eof{}, start{};
        for (std::size_t k = 0; k < kVectors; ++k) {
          const U v = Load<U>(p + i + k * kW);
          if (kEnd) eof |= (U)(v == Splat<U>(kEndMark));
          // A blank with an underscore three bytes after it: rare in text
          // and in random bytes alike, and checked in full where it stands.
          if (kMarker) {
            start |= (U)(v == Splat<U>(' ')) & (U)(Load<U>(p + i + k * kW + 3) == Splat<U>('_'));
          }
        }
        if (Any(eof | start)) {
          if (kEnd && Any(eof)) {
            why = GroupStop::kEndMark;
            break;
          }
          if (HoldsCommonStart(p + i, kGroup)) {
            why = GroupStop::kMarkerStart;
            break;
          }
        }
      }
      for (std::size_t k = 0; k < kVectors; ++k) Tally<U, S>(Load<U>(p + i + k * kW), lanes);
    }
    const std::uint64_t bytes = groups * kGroup;
    const std::uint64_t cr = SumLanes(lanes.cr), lf = SumLanes(lanes.lf);
    std::uint64_t ordinary_or_box = SumLanes(lanes.ordinary_or_box), box = SumLanes(lanes.box);
    if (kCountOutside<U>) {
      ordinary_or_box = bytes - ordinary_or_box;
      box = bytes - box;
    }
    counts.box += box;
    counts.cr += cr;
    counts.lf += lf;
    counts.garbage += bytes - ordinary_or_box - cr - lf;
  }
  return {i, why};
}

template <class U, class S>
MSGSIEVE_ALWAYS_INLINE BlockScan ScanBlockWith(const unsigned char* p, std::size_t n,
                                               std::size_t limit, bool find_marker,
                                               ClassCounts& counts) {
  GroupsEnd e{0, GroupStop::kRoom};
  std::size_t marker_from = 0;
  bool start_seen = false;
  if (find_marker) {
    // The look for the underscore reads three bytes beyond each vector.
    const std::size_t stop = n - limit >= 3 ? limit : (n >= 3 ? n - 3 : 0);
    e = CountGroups<U, S, true, true>(p, 0, stop, counts);
    if (e.why == GroupStop::kMarkerStart) {
      marker_from = e.at;
      start_seen = true;
      e = CountGroups<U, S, true, false>(p, e.at, limit, counts);
    }
  } else {
    e = CountGroups<U, S, true, false>(p, 0, limit, counts);
  }
  BlockScan r = FinishBlock(p, n, limit, e.at, true, counts);
  if (!find_marker) {
    r.marker_from = r.counted;
  } else {
    r.marker_from = start_seen ? marker_from : e.at;
  }
  return r;
}

}  // namespace

void CountClasses(const unsigned char* p, std::size_t n, ClassCounts& counts) {
  const std::size_t i = CountGroups<Bytes, SignedBytes, false, false>(p, 0, n, counts).at;
  CountClassesPlain(p + i, n - i, counts);
}

#if MSGSIEVE_WIDE_VECTORS

namespace {

MSGSIEVE_WIDE_TARGET BlockScan ScanBlockWide(const unsigned char* p, std::size_t n,
                                             std::size_t limit, bool find_marker,
                                             ClassCounts& counts) {
  return ScanBlockWith<WideBytes, WideSignedBytes>(p, n, limit, find_marker, counts);
}

}  // namespace

ScanWidth BestScanWidth() {
  return WideVectorsUsable() ? ScanWidth::kWide : ScanWidth::kNarrow;
}

#else

ScanWidth BestScanWidth() {
  return ScanWidth::kNarrow;
}

#endif

BlockScan ScanBlock(const unsigned char* p, std::size_t n, std::size_t limit, bool find_marker,
                    ClassCounts& counts, ScanWidth width) {
#if MSGSIEVE_WIDE_VECTORS
  if (width == ScanWidth::kWide) return ScanBlockWide(p, n, limit, find_marker, counts);
#else
  (void)width;
#endif
  return ScanBlockWith<Bytes, SignedBytes>(p, n, limit, find_marker, counts);
}

#else

void CountClasses(const unsigned char* p, std::size_t n, ClassCounts& counts) {
  CountClassesPlain(p, n, counts);
}

ScanWidth BestScanWidth() {
  return ScanWidth::kNarrow;
}

BlockScan ScanBlock(const unsigned char* p, std::size_t n, std::size_t limit, bool find_marker,
                    ClassCounts& counts, ScanWidth) {
  return ScanBlockPlain(p, n, limit, find_marker, counts);
}

#endif

}  // namespace msgsieve
