#include "core/run_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "core/dos_files.h"
#include "core/io_error.h"

namespace msgsieve {

int LockRuns() {
  int fd = ::open(FbbDirectory(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return -1;
    }
  }
  return fd;
}

void UnlockRuns(int fd) {
  if (fd >= 0) ::close(fd);  // closing the descriptor releases the lock
}

namespace {

// The lock file's name for import_path.
void ImportLockName(std::string_view import_path, char* out, std::size_t size) {
  std::size_t slash = import_path.rfind('/');
  std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t dot = import_path.rfind('.');
  std::size_t stem = (dot != std::string_view::npos && dot > name_start) ? dot : import_path.size();
  std::size_t n = stem < size - 5 ? stem : size - 5;
  std::memcpy(out, import_path.data(), n);
  std::memcpy(out + n, ".lck", 5);
}

}  // namespace

bool ImportIsRegularFile(std::string_view import_path) {
  if (import_path.empty()) return false;
  char path[kMaxPath];
  if (!NativePath(import_path, path, sizeof path)) return false;
  struct stat st;
  if (::stat(path, &st) != 0) return true;  // it will be created as one
  return S_ISREG(st.st_mode);
}

int TakeImportLock(std::string_view import_path, ImportLock& lock) {
  ImportLockName(import_path, lock.path, sizeof lock.path);
  struct timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    int fd = ::open(lock.path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      lock.held = true;
      SetHeldLockFile(lock.path);
      return kIoOk;
    }
    if (errno == EINTR) continue;
    // Without the import file's directory nothing can be imported or
    // written there: go on unlocked, and the import file's own open reports
    // it, only when the run comes to write.
    if (errno == ENOENT || errno == ENOTDIR) return kIoOk;
    if (errno != EEXIST) return ErrnoToCode(errno, lock.path);
    struct stat st;
    if (::stat(lock.path, &st) == 0 && ::time(nullptr) - st.st_mtime > kImportLockStaleSeconds) {
      ::unlink(lock.path);
      continue;
    }
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec >= kImportLockWaitSeconds) return kSharingViolation;
    struct timespec pause = {0, 100 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

void ReleaseImportLock(ImportLock& lock) {
  if (lock.held) ::unlink(lock.path);
  lock.held = false;
  SetHeldLockFile(nullptr);
}

}  // namespace msgsieve
