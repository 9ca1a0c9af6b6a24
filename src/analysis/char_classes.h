// The character classes of the body statistics, counted in bulk.
//
// By code: 0x0A line feed, 0x0D carriage return, 0xB3 to 0xDE box drawing,
// 0x20 to 0x7E, 0xAE to 0xB2 and 0xDF ordinary, every other code garbage.
// CountClasses uses the machine's vector unit where the compiler has one
// (SSE2, NEON) and a table otherwise; both give the same counts.
//
// ScanBlock is the body pass's loop over one block of the read buffer: the
// same counts, stopped at the end-of-file mark (26), and in the same loop a
// look for where a 7PLUS marker line may begin, so that each byte of the
// body is loaded once.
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

// The vectors ScanBlock runs on: 16 bytes (or the table where the build has
// no vectors), or 32 where the machine has them (BestScanWidth).
enum class ScanWidth : std::uint8_t { kNarrow, kWide };

// kWide where this build and this machine can run it, else kNarrow. It asks
// the processor, so the body pass asks once, and only for a long body.
ScanWidth BestScanWidth();

struct BlockScan {
  // Bytes counted: up to the first 26 of the block, else up to the limit.
  std::size_t counted = 0;
  // A 26 stands at counted.
  bool end_mark = false;
  // Where a look for a marker line must begin (with a marker search): no
  // start in [0, marker_from) holds a blank with an underscore three bytes
  // after it, as " go_" does. Without one, counted.
  std::size_t marker_from = 0;
};

// Scans the block p[0, n): counts the classes of its bytes up to its first
// 26 (wherever in the block it stands), or up to limit (<= n) where it holds
// none, and, with find_marker, sets marker_from.
BlockScan ScanBlock(const unsigned char* p, std::size_t n, std::size_t limit, bool find_marker,
                    ClassCounts& counts, ScanWidth width = ScanWidth::kNarrow);
// The same through memchr and the table; marker_from is 0 with find_marker.
BlockScan ScanBlockPlain(const unsigned char* p, std::size_t n, std::size_t limit, bool find_marker,
                         ClassCounts& counts);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_CHAR_CLASSES_H_
