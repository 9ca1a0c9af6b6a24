#include "core/io_error.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/fbb_host.h"

namespace msgsieve {

// "Runtime error " code " at " SSSS ":" OOOO "." CR LF: 30 bytes and the code,
// at most 11 characters for an int.
static_assert(kRunTimeErrorLineSize >= 30 + 11 + 1, "the longest line and its NUL fit");

int FormatRunTimeError(int code, CheckSite site, char* out) {
  unsigned s = static_cast<unsigned>(site);
  return std::snprintf(out, kRunTimeErrorLineSize, "Runtime error %03d at %04X:%04X.\r\n", code,
                       s >> 16, s & 0xFFFF);
}

namespace {

// The process ends at once on a run-time error, from deep inside a step, so
// the one lock it may hold for FBB is known here rather than in the run state.
const char* held_lock_file = nullptr;

}  // namespace

void SetHeldLockFile(const char* path) {
  held_lock_file = path;
}

void RunTimeError(int code, CheckSite site) {
  if (held_lock_file != nullptr) ::unlink(held_lock_file);
  char line[kRunTimeErrorLineSize];
  int n = FormatRunTimeError(code, site, line);
  const char* p = line;
  while (n > 0) {
    ssize_t w = ::write(ConsoleFd(), p, static_cast<std::size_t>(n));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    p += w;
    n -= static_cast<int>(w);
  }
  ::_exit(code);
}

namespace {

// True when the directory that would hold path exists.
bool ParentExists(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return true;  // the current directory
  char parent[4096];
  std::size_t n = static_cast<std::size_t>(slash - path);
  if (n == 0) return true;  // the root
  if (n >= sizeof parent) return false;
  std::memcpy(parent, path, n);
  parent[n] = '\0';
  struct stat st;
  return ::stat(parent, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int ErrnoToCode(int error_number, const char* path) {
  switch (error_number) {
    case ENOENT:
      return (path == nullptr || ParentExists(path)) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kAccessDenied;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    default:
      return error_number;
  }
}

}  // namespace msgsieve
