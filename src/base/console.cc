#include "base/console.h"

#include <errno.h>
#include <fcntl.h>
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
  for (int fd = 0; fd <= kStandardError; ++fd) {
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
