/*
 * Builds, cuts, searches and converts short texts, with results handed back by value. Lengths are
 * limited before bytes are copied, since the array holds 255 and the length is a single byte.
 * Number parsing reports failure through the ok flag, not through the value.
 */
#include "base/bounded_string.h"

namespace msgsieve {

Text255 Concat(std::string_view a, std::string_view b) {
  Text255 r;
  std::size_t na = a.size() < kMaxText ? a.size() : kMaxText;
  if (na > 0) std::memcpy(r.chars, a.data(), na);
  // na is at most 255, so the subtraction cannot wrap: 200 and 100 characters give nb = 55.
  std::size_t nb = b.size() < kMaxText - na ? b.size() : kMaxText - na;
  if (nb > 0) std::memcpy(r.chars + na, b.data(), nb);
  r.length = static_cast<unsigned char>(na + nb);
  return r;
}

Text255 Copy(std::string_view s, long index, long count) {
  if (index < 1) index = 1;
  if (count < 0) count = 0;
  Text255 r;
  if (static_cast<std::size_t>(index) > s.size()) return r;
  // The check above makes this at least 1. For "ABCDE", index 4 and count 10, two characters are
  // available and "DE" results.
  std::size_t available = s.size() - static_cast<std::size_t>(index) + 1;
  std::size_t n = static_cast<std::size_t>(count) < available ? count : available;
  Assign(r, std::string_view(s.data() + index - 1, n));
  return r;
}

int Find(std::string_view sub, std::string_view s) {
  // The library search would report an empty sub at offset 0, which would become position 1.
  if (sub.empty() || s.empty()) return 0;
  std::size_t at = s.find(sub);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

Text255 FormatInt(std::int64_t value) {
  char digits[24];
  std::size_t n = 0;
  // Work on the unsigned magnitude so that the most negative value formats too.
  std::uint64_t magnitude =
      value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  // Digits come out last first, 407 as 7, 0, 4, and are copied back in reverse. Testing at the end
  // gives zero its one digit.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  Text255 r;
  if (value < 0) r.chars[r.length++] = '-';
  while (n > 0) r.chars[r.length++] = digits[--n];
  return r;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

ParsedInt ParseInt(std::string_view text) {
  ParsedInt fail;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return fail;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int d = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (d < 0) return fail;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
    // Checking after each digit keeps magnitude far from 64-bit overflow. The decimal limit holds
    // before the sign, so "-2147483648" fails.
    if (magnitude > (hex ? 0xFFFFFFFFull : 2147483647ull)) return fail;
  }
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  // Negating unsigned bits cannot overflow: "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
  if (negative) bits = ~bits + 1;
  return ParsedInt{static_cast<std::int32_t>(bits), true};
}

}  // namespace msgsieve
