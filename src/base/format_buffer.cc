/*
 * Puts characters into a caller's buffer while length runs on past its end, so that a cut text
 * needs no error path and EndFormat alone places the NUL. The number writers all go through
 * PutNumber, which takes a magnitude with its sign apart. The two scanners share ScanMagnitude,
 * which moves the caller's pointer past the number and flags overflow; each then fits the result
 * into its own range.
 */
#include "base/format_buffer.h"

#include <cstring>

namespace msgsieve {

namespace {

void PutChar(FormatBuffer& b, char c) {
  // The last byte stays free for the NUL: with size 4, indexes 0 to 2 are filled and a fourth
  // character is only counted.
  if (b.length + 1 < b.size) b.out[b.length] = c;
  ++b.length;
}

// The digits of magnitude in base (10 or 16), preceded by sign when it is
// not NUL and padded with zeros to width characters.
void PutNumber(FormatBuffer& b, char sign, std::uint64_t magnitude, unsigned base, int width) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Digits come out lowest first and are written back in reverse; 64 bits need at most 20 decimal
  // digits.
  char digits[24];
  int n = 0;
  // The body runs once even for 0, so that zero still gives a digit.
  do {
    digits[n++] = kDigits[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  // The sign counts towards width: -5 with width 3 starts at 2 and gets one zero, "-05".
  int used = n + (sign != '\0' ? 1 : 0);
  if (sign != '\0') PutChar(b, sign);
  for (; used < width; ++used) PutChar(b, '0');
  while (n > 0) PutChar(b, digits[--n]);
}

bool IsWhiteSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The sign and digits of a scanf integer: *negative, and the magnitude,
// *overflow when it does not fit 64 bits.
bool ScanMagnitude(const char** p, int width, bool* negative, std::uint64_t* magnitude,
                   bool* overflow) {
  SkipWhiteSpace(p);
  const char* s = *p;
  int left = width;
  *negative = false;
  if (left > 0 && (*s == '+' || *s == '-')) {
    *negative = *s++ == '-';
    --left;
  }
  if (left == 0 || *s < '0' || *s > '9') return false;
  std::uint64_t v = 0;
  *overflow = false;
  for (; left > 0 && *s >= '0' && *s <= '9'; ++s, --left) {
    const unsigned d = static_cast<unsigned>(*s - '0');
    // Tested before the multiplication, which would wrap. After an overflow the remaining digits
    // are still consumed, so *p ends up behind the whole number.
    if (v > (UINT64_MAX - d) / 10) *overflow = true;
    v = v * 10 + d;
  }
  *magnitude = v;
  *p = s;
  return true;
}

}  // namespace

FormatBuffer StartFormat(char* out, std::size_t size) {
  FormatBuffer b;
  b.out = out;
  b.size = size;
  return b;
}

void PutText(FormatBuffer& b, std::string_view text) {
  if (b.length + 1 < b.size) {
    const std::size_t room = b.size - 1 - b.length;
    const std::size_t n = text.size() < room ? text.size() : room;
    if (n > 0) std::memcpy(b.out + b.length, text.data(), n);
  }
  b.length += text.size();
}

void PutDecimal(FormatBuffer& b, std::int64_t value, int width) {
  // The unsigned magnitude, so that the most negative value formats too.
  const std::uint64_t magnitude =
      value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  PutNumber(b, value < 0 ? '-' : '\0', magnitude, 10, width);
}

void PutUnsigned(FormatBuffer& b, std::uint64_t value, int width) {
  PutNumber(b, '\0', value, 10, width);
}

void PutHex(FormatBuffer& b, std::uint64_t value, int width) {
  PutNumber(b, '\0', value, 16, width);
}

int EndFormat(FormatBuffer& b) {
  b.out[b.length < b.size ? b.length : b.size - 1] = '\0';
  return static_cast<int>(b.length);
}

void SkipWhiteSpace(const char** p) {
  while (IsWhiteSpace(**p)) ++*p;
}

bool ScanUnsigned(const char** p, int width, std::uint64_t* value) {
  bool negative = false, overflow = false;
  std::uint64_t magnitude = 0;
  if (!ScanMagnitude(p, width, &negative, &magnitude, &overflow)) return false;
  if (overflow) {
    *value = UINT64_MAX;
  } else {
    *value = negative ? ~magnitude + 1 : magnitude;
  }
  return true;
}

bool ScanSigned(const char** p, int width, std::int64_t* value) {
  bool negative = false, overflow = false;
  std::uint64_t magnitude = 0;
  if (!ScanMagnitude(p, width, &negative, &magnitude, &overflow)) return false;
  // The negative side reaches one further, 2^63 against 2^63 - 1, so the lowest value is read
  // exactly.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : INT64_MAX;
  if (overflow || magnitude > limit) magnitude = limit;
  *value =
      negative ? static_cast<std::int64_t>(~magnitude + 1) : static_cast<std::int64_t>(magnitude);
  return true;
}

}  // namespace msgsieve
