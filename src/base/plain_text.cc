#include "base/plain_text.h"

namespace msgsieve {

void Put(PlainOut& out, std::string_view text) {
  EndRunOnError(Write(out.file, text), out.site);
}

void PutInt(PlainOut& out, std::int64_t value) {
  EndRunOnError(WriteInt(out.file, value), out.site);
}

void PutQuoted(PlainOut& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  char buffer[4 * kMaxText + 2];
  std::size_t n = 0;
  auto flush = [&] {
    Put(out, std::string_view(buffer, n));
    n = 0;
  };
  buffer[n++] = '"';
  for (char ch : text) {
    if (n + 4 > sizeof buffer) flush();
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      buffer[n++] = '\\';
      buffer[n++] = ch;
    } else if (c == '\r' || c == '\n' || c == '\t') {
      buffer[n++] = '\\';
      buffer[n++] = c == '\r' ? 'r' : (c == '\n' ? 'n' : 't');
    } else if (c < 32 || c > 126) {
      buffer[n++] = '\\';
      buffer[n++] = 'x';
      buffer[n++] = kHex[c >> 4];
      buffer[n++] = kHex[c & 15];
    } else {
      buffer[n++] = ch;
    }
  }
  if (n + 1 > sizeof buffer) flush();
  buffer[n++] = '"';
  flush();
}

void NewLine(PlainOut& out) {
  Put(out, "\n");
}

}  // namespace msgsieve
