#include "base/lf_lines.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace msgsieve {

namespace {

// Moves the unread bytes to the front and reads more after them, until the
// buffer is full, an LF came in or the file ends.
void ReadMore(LfLineReader& r) {
  std::memmove(r.buffer, r.buffer + r.pos, r.len - r.pos);
  r.len -= r.pos;
  r.pos = 0;
  while (!r.at_end && r.len < sizeof r.buffer) {
    ssize_t n = ::read(r.fd, r.buffer + r.len, sizeof r.buffer - r.len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      r.at_end = true;
      break;
    }
    const char* got = r.buffer + r.len;
    r.len += static_cast<std::size_t>(n);
    if (std::memchr(got, '\n', static_cast<std::size_t>(n)) != nullptr) break;
  }
}

// Offset from pos of the next LF, or the number of unread bytes.
std::size_t ToLf(const LfLineReader& r) {
  const void* lf = std::memchr(r.buffer + r.pos, '\n', r.len - r.pos);
  return lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - r.buffer) - r.pos
                       : r.len - r.pos;
}

}  // namespace

int OpenLfLines(LfLineReader& r, const char* path) {
  r.pos = r.len = 0;
  r.at_end = false;
  r.fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  return r.fd < 0 ? errno : 0;
}

bool NextLfLine(LfLineReader& r, std::string_view* line) {
  if (r.fd < 0) return false;
  std::size_t n = ToLf(r);
  while (n == r.len - r.pos && n <= kLfLineSize && !r.at_end) {
    ReadMore(r);
    n = ToLf(r);
  }
  if (r.pos == r.len) return false;
  const bool has_lf = n < r.len - r.pos;
  if (n <= kLfLineSize) {
    *line = std::string_view(r.buffer + r.pos, n);
    r.pos += n + (has_lf ? 1 : 0);
    return true;
  }
  // A long line: keep its start, skip the rest up to and with its LF.
  std::memcpy(r.long_line, r.buffer + r.pos, kLfLineSize);
  *line = std::string_view(r.long_line, kLfLineSize);
  for (;;) {
    n = ToLf(r);
    if (n < r.len - r.pos) {
      r.pos += n + 1;
      return true;
    }
    r.pos = r.len;
    if (r.at_end) return true;
    ReadMore(r);
  }
}

void CloseLfLines(LfLineReader& r) {
  if (r.fd >= 0) ::close(r.fd);
  r.fd = -1;
}

}  // namespace msgsieve
