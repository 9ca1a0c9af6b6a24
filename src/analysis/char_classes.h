// The character classes of the body statistics, counted in bulk.
//
// By code: 0x0A line feed, 0x0D carriage return, 0xB3 to 0xDE box drawing,
// 0x20 to 0x7E, 0xAE to 0xB2 and 0xDF ordinary, every other code garbage.
// CountClasses uses the machine's vector unit where the compiler has one
// (SSE2, NEON) and a table otherwise; both give the same counts.
#ifndef MSGSIEVE_ANALYSIS_CHAR_CLASSES_H_
#define MSGSIEVE_ANALYSIS_CHAR_CLASSES_H_

#include <cstddef>
#include <cstdint>

namespace msgsieve {

enum class CharClass : std::uint8_t { kOrdinary, kGarbage, kBox, kCarriageReturn, kLineFeed };

constexpr CharClass ClassOf(unsigned char c) {
  if (c == 0x0A) return CharClass::kLineFeed;
  if (c == 0x0D) return CharClass::kCarriageReturn;
  if (c >= 0x20 && c <= 0x7E) return CharClass::kOrdinary;
  if (c >= 0xAE && c <= 0xB2) return CharClass::kOrdinary;
  if (c == 0xDF) return CharClass::kOrdinary;
  if (c >= 0xB3 && c <= 0xDE) return CharClass::kBox;
  return CharClass::kGarbage;
}

struct ClassCounts {
  std::uint64_t garbage = 0;
  std::uint64_t box = 0;
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
};

// Adds the classes of p[0, n) to counts.
void CountClasses(const unsigned char* p, std::size_t n, ClassCounts& counts);
// The same through the table, one byte at a time.
void CountClassesPlain(const unsigned char* p, std::size_t n, ClassCounts& counts);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_CHAR_CLASSES_H_
