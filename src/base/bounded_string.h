// Bounded strings: texts of single bytes with a fixed capacity of 1 to 255.
//
// Storing a longer value keeps its first characters, without error. Every
// intermediate text (the result of Concat, Copy, FormatInt, ...) is itself at
// most 255 characters long. Positions count from 1. Comparisons are for
// equality only, exact and case-sensitive.
//
// The character array keeps what was stored in it when the length shrinks:
// the configuration reader relies on the first character position of the
// shared line buffer still holding the first character of the last non-empty
// line read into it.
#ifndef MSGSIEVE_BASE_BOUNDED_STRING_H_
#define MSGSIEVE_BASE_BOUNDED_STRING_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace msgsieve {

inline constexpr std::size_t kMaxText = 255;

template <std::size_t N>
struct BoundedString {
  static_assert(N >= 1 && N <= kMaxText, "capacity is 1 to 255");

  unsigned char length = 0;
  char chars[N] = {};

  std::string_view View() const { return std::string_view(chars, length); }
  operator std::string_view() const { return View(); }
  bool Empty() const { return length == 0; }
};

using Text255 = BoundedString<255>;

// target := the first N characters of value.
template <std::size_t N>
void Assign(BoundedString<N>& target, std::string_view value) {
  std::size_t n = value.size() < N ? value.size() : N;
  if (n > 0) std::memmove(target.chars, value.data(), n);
  target.length = static_cast<unsigned char>(n);
}

template <std::size_t N>
BoundedString<N> Make(std::string_view value) {
  BoundedString<N> s;
  Assign(s, value);
  return s;
}

// a followed by b, cut to its first 255 characters.
Text255 Concat(std::string_view a, std::string_view b);

// The characters of s from index on, at most count of them. An index of 0 or
// less counts as 1, an index past the end gives the empty text, a negative
// count counts as 0.
Text255 Copy(std::string_view s, long index, long count);

// Position of the first occurrence of sub in s; 0 when there is none or when
// either text is empty.
int Find(std::string_view sub, std::string_view s);

// target := first N characters of Copy(target, 1, index - 1) + source +
// Copy(target, index, 255): an index of 1 or less puts source in front, one
// past the end appends it. Done in place; source must not overlap target.
template <std::size_t N>
void Insert(std::string_view source, BoundedString<N>& target, long index) {
  std::size_t len = target.length;
  std::size_t at = index <= 1 ? 0 : static_cast<std::size_t>(index - 1);
  if (at > len) at = len;
  std::size_t add = source.size() < N - at ? source.size() : N - at;
  std::size_t keep = len - at < N - at - add ? len - at : N - at - add;  // tail that still fits
  std::memmove(target.chars + at + add, target.chars + at, keep);
  if (add > 0) std::memcpy(target.chars + at, source.data(), add);
  target.length = static_cast<unsigned char>(at + add + keep);
}

// Nothing when count <= 0; otherwise s := Copy(s, 1, index - 1) +
// Copy(s, index + count, 255). Done in place.
template <std::size_t N>
void Remove(BoundedString<N>& s, long index, long count) {
  if (count <= 0) return;
  std::size_t len = s.length;
  std::size_t head = index <= 1 ? 0 : static_cast<std::size_t>(index - 1);
  if (head > len) head = len;
  long from = index + count;  // Copy counts an index of 0 or less as 1
  std::size_t tail = from <= 1 ? 0 : static_cast<std::size_t>(from - 1);
  if (tail > len) tail = len;
  if (tail < head) tail = head;
  std::memmove(s.chars + head, s.chars + tail, len - tail);
  s.length = static_cast<unsigned char>(head + len - tail);
}

inline bool Equal(std::string_view a, std::string_view b) {
  return a == b;
}

// "a" to "z" become "A" to "Z"; every other byte is unchanged.
inline char ToUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

// ASCII letters compared without regard to case; every other byte exactly.
inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToUpper(a[i]) != ToUpper(b[i])) return false;
  }
  return true;
}

// A blank or a tab, which the text files read here put between words.
inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The characters of s from index pos (counted from 0) on, as s.substr(pos),
// and none when pos is past the end (where substr would throw).
inline std::string_view Tail(std::string_view s, std::size_t pos) {
  return pos < s.size() ? std::string_view(s.data() + pos, s.size() - pos) : std::string_view();
}

inline std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

// s without its leading and trailing blanks and tabs.
inline std::string_view TrimBlanks(std::string_view s) {
  s = SkipBlanks(s);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Decimal form: "-" before negative values, no leading zeros, no blanks.
Text255 FormatInt(std::int64_t value);

struct ParsedInt {
  std::int32_t value = 0;
  bool ok = false;
};

// Leading blanks (byte 32) are skipped, then an optional sign, then decimal
// digits or "$" and hexadecimal digits; the whole rest must be digits.
// Leading zeros are allowed. A hexadecimal value of up to 32 bits is taken as
// a two's-complement 32-bit value, and the sign applies to it. On any error
// the value is 0.
ParsedInt ParseInt(std::string_view text);

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_BOUNDED_STRING_H_
