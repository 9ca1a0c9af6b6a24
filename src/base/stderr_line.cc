#include "base/stderr_line.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "base/bounded_string.h"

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

void EmitStderrLine(StderrLine& line) {
  line.text[line.length++] = '\n';
  const char* p = line.text;
  std::size_t n = line.length;
  while (n > 0) {
    ssize_t w = ::write(2, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  line.length = 0;
}

}  // namespace msgsieve
