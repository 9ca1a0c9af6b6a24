/*
 * Writes go through Put and PutInt, which pass the write's code and the check site to
 * EndRunOnError, so callers have no result to test.
 */
#include "base/plain_text.h"

namespace msgsieve {

void Put(PlainOut& out, std::string_view text) {
  EndRunOnError(Write(out.file, text), out.site);
}

void PutInt(PlainOut& out, std::int64_t value) {
  EndRunOnError(WriteInt(out.file, value), out.site);
}

std::size_t QuoteByte(char ch, char* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Unsigned, so that bytes from 128 up test above 126 and index kHex in range: 0xE9 gives \xe9.
  const unsigned char c = static_cast<unsigned char>(ch);
  if (c == '"' || c == '\\') {
    out[0] = '\\';
    out[1] = ch;
    return 2;
  }
  if (c == '\r' || c == '\n' || c == '\t') {
    out[0] = '\\';
    out[1] = c == '\r' ? 'r' : (c == '\n' ? 'n' : 't');
    return 2;
  }
  if (c < 32 || c > 126) {
    out[0] = '\\';
    out[1] = 'x';
    out[2] = kHex[c >> 4];
    out[3] = kHex[c & 15];
    return 4;
  }
  out[0] = ch;
  return 1;
}

void PutQuoted(PlainOut& out, std::string_view text) {
  // Takes kMaxText bytes at four each plus both quotes, so only longer text needs a flush midway.
  char buffer[4 * kMaxText + 2];
  std::size_t n = 0;
  auto flush = [&] {
    Put(out, std::string_view(buffer, n));
    n = 0;
  };
  buffer[n++] = '"';
  for (char ch : text) {
    if (n + 4 > sizeof buffer) flush();
    n += QuoteByte(ch, buffer + n);
  }
  if (n + 1 > sizeof buffer) flush();
  buffer[n++] = '"';
  flush();
}

void NewLine(PlainOut& out) {
  Put(out, "\n");
}

}  // namespace msgsieve
