/*
 * Builds one diagnostic line in a fixed buffer: StartStderrLine, then the Add calls, then
 * EmitStderrLine. The Add calls keep length at kStderrLineSize - 1 or less, dropping what does not
 * fit, so the LF has room.
 */
#include "base/stderr_line.h"

#include <cstring>

#include "base/bounded_string.h"
#include "base/stderr_write.h"

namespace msgsieve {

void StartStderrLine(StderrLine& line) {
  line.length = 0;
  AddText(line, "msgsieve: ");
}

void AddText(StderrLine& line, std::string_view text) {
  // One byte stays free for the LF.
  std::size_t room = kStderrLineSize - 1 - line.length;
  std::size_t n = text.size() < room ? text.size() : room;
  if (n > 0) std::memcpy(line.text + line.length, text.data(), n);
  line.length += n;
}

void AddInt(StderrLine& line, std::int64_t value) {
  AddText(line, FormatInt(value));
}

std::size_t EscapeField(std::string_view text, char* out, std::size_t room) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (room == 0) return 0;
  std::size_t n = 0;
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C, so one in the output is always the start of an
    // escape.
    if (b >= 0x20 && b <= 0x7E && b != '\\') {
      if (n + 1 >= room) break;
      out[n++] = c;
    } else {
      // An escape goes in whole or ends the field: with room 5 it fits at n = 0, leaving out[4]
      // for the NUL, but not at n = 1.
      if (n + 4 >= room) break;
      out[n++] = '\\';
      out[n++] = 'x';
      out[n++] = kHex[b >> 4];
      out[n++] = kHex[b & 0xF];
    }
  }
  out[n] = '\0';
  return n;
}

void AddField(StderrLine& line, std::string_view text) {
  // One byte stays free for the LF, and EscapeField's NUL takes it for a
  // moment.
  line.length += EscapeField(text, line.text + line.length, kStderrLineSize - line.length);
}

void EmitStderrLine(StderrLine& line) {
  line.text[line.length++] = '\n';
  WriteStandardError(line.text, line.length);
  line.length = 0;
}

}  // namespace msgsieve
