#include "analysis/utf8_chars.h"

#include <cstring>

#include "analysis/char_classes.h"

namespace msgsieve {

namespace {

void Begin(Utf8Pending& s, unsigned char lead, std::uint8_t need, std::uint8_t lo,
           std::uint8_t hi) {
  s = Utf8Pending{};
  s.need = need;
  s.lo = lo;
  s.hi = hi;
  s.bytes = 1;
  s.garbage = ClassOf(lead) == CharClass::kGarbage;
  s.box = ClassOf(lead) == CharClass::kBox;
}

// Begins a sequence when c can lead one (the ranges of the second byte
// keep out overlong forms, surrogates and what lies above U+10FFFF).
void TryLead(Utf8Pending& s, unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) {
    Begin(s, c, 1, 0x80, 0xBF);
  } else if (c == 0xE0) {
    Begin(s, c, 2, 0xA0, 0xBF);
  } else if (c == 0xED) {
    Begin(s, c, 2, 0x80, 0x9F);
  } else if (c >= 0xE1 && c <= 0xEF) {
    Begin(s, c, 2, 0x80, 0xBF);
  } else if (c == 0xF0) {
    Begin(s, c, 3, 0x90, 0xBF);
  } else if (c >= 0xF1 && c <= 0xF3) {
    Begin(s, c, 3, 0x80, 0xBF);
  } else if (c == 0xF4) {
    Begin(s, c, 3, 0x80, 0x8F);
  } else {
    s.need = 0;
  }
}

// Index of the first byte at or after i with its top bit set, or n.
std::size_t SkipAscii(const unsigned char* p, std::size_t i, std::size_t n) {
  constexpr std::uint64_t kTopBits = 0x8080808080808080ULL;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & kTopBits) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

}  // namespace

void FindUtf8(const unsigned char* p, std::size_t n, Utf8Pending& s, Utf8Found& found) {
  std::size_t i = 0;
  while (i < n) {
    if (s.need == 0) {
      i = SkipAscii(p, i, n);
      if (i == n) return;
      TryLead(s, p[i++]);
      continue;
    }
    const unsigned char c = p[i];
    if (c < s.lo || c > s.hi) {
      // Not the byte the sequence needs: what was begun keeps its classes,
      // and c is looked at afresh.
      s.need = 0;
      continue;
    }
    ++i;
    ++s.bytes;
    s.garbage += ClassOf(c) == CharClass::kGarbage;
    s.box += ClassOf(c) == CharClass::kBox;
    s.lo = 0x80;
    s.hi = 0xBF;
    if (--s.need == 0) {
      ++found.sequences;
      found.bytes += s.bytes;
      found.garbage += s.garbage;
      found.box += s.box;
    }
  }
}

}  // namespace msgsieve
