#include "base/console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

namespace msgsieve {

namespace {

int console_fd = kStandardOutput;

}  // namespace

bool NativePath(std::string_view path, char* out, std::size_t size) {
  if (path.size() >= size) return false;
  std::memcpy(out, path.data(), path.size());
  out[path.size()] = '\0';
  return true;
}

void KeepStandardHandlesOpen() {
  // One look at all three: poll marks a handle that is not open POLLNVAL
  // (and waits for nothing with a timeout of 0).
  struct pollfd handles[kStandardError + 1];
  for (int fd = 0; fd <= kStandardError; ++fd) handles[fd] = {fd, 0, 0};
  int r;
  do {
    r = ::poll(handles, kStandardError + 1, 0);
  } while (r < 0 && errno == EINTR);
  for (int fd = 0; fd <= kStandardError; ++fd) {
    if (r >= 0 && (handles[fd].revents & POLLNVAL) == 0) continue;
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

void UseConsole(int fd) {
  console_fd = fd;
}

int ConsoleFd() {
  return console_fd;
}

}  // namespace msgsieve
