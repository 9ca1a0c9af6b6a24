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

void EmitStderrLine(StderrLine& line) {
  line.text[line.length++] = '\n';
  WriteStandardError(line.text, line.length);
  line.length = 0;
}

}  // namespace msgsieve
