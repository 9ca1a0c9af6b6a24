#include "host/run_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/dos_files.h"
#include "base/io_error.h"

namespace msgsieve {

namespace {

double SecondsSince(const struct timespec& start) {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - start.tv_sec) +
         static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

void Pause100Ms() {
  struct timespec pause = {0, 100 * 1000 * 1000};
  ::nanosleep(&pause, nullptr);
}

// The timer's signal only has to interrupt the wait.
void WakeUp(int) {}

// The signals that end a run remove a held lock (base/io_error.h): between
// making a lock and registering it, and between removing it and forgetting
// it, they wait.
struct SignalBlock {
  sigset_t old;
};

void BlockEndSignals(SignalBlock& b) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) ::sigaddset(&set, s);
  ::sigprocmask(SIG_BLOCK, &set, &b.old);
}

void UnblockEndSignals(const SignalBlock& b) {
  ::sigprocmask(SIG_SETMASK, &b.old, nullptr);
}

}  // namespace

int LockRuns(int wait_seconds, int* fd_out) {
  *fd_out = -1;
  const char* dir = FbbDirectory();
  int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return kIoOk;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    *fd_out = fd;
    return kIoOk;
  }
  if (errno != EWOULDBLOCK && errno != EINTR) {
    ::close(fd);
    return kIoOk;
  }
  // Wait in a blocking flock, which hands the lock on at once, woken every
  // 100 ms by a timer to look at the clock.
  struct sigaction wake = {}, old_action;
  wake.sa_handler = WakeUp;
  sigemptyset(&wake.sa_mask);
  ::sigaction(SIGALRM, &wake, &old_action);
  struct itimerval tick = {{0, 100 * 1000}, {0, 100 * 1000}}, off = {};
  ::setitimer(ITIMER_REAL, &tick, nullptr);
  struct timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  int code = kIoOk;
  for (;;) {
    if (::flock(fd, LOCK_EX) == 0) break;
    if (errno != EINTR) {  // no lock to be had here: go on without
      ::close(fd);
      fd = -1;
      break;
    }
    if (SecondsSince(start) >= wait_seconds) {
      ::close(fd);
      fd = -1;
      char reason[64];
      std::snprintf(reason, sizeof reason, "another run held it for %d s", wait_seconds);
      code = NoteFailure(kSharingViolation, IoVerb::kLock, dir, reason);
      break;
    }
  }
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &old_action, nullptr);
  *fd_out = fd;
  return code;
}

void UnlockRuns(int fd) {
  if (fd >= 0) ::close(fd);  // closing the descriptor releases the lock
}

LockText ParseLockText(std::string_view text) {
  LockText t;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  auto number = [&](std::int64_t* value, std::size_t max_digits) {
    std::size_t n = 0;
    std::int64_t v = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') v = v * 10 + (text[n++] - '0');
    if (n == 0 || n > max_digits) return false;
    text.remove_prefix(n);
    *value = v;
    return true;
  };
  std::int64_t pid = 0, length = -1;
  if (!number(&pid, 9) || pid <= 0) return t;
  if (!text.empty()) {
    if (text.front() != ' ') return t;
    text.remove_prefix(1);
    if (!number(&length, 18) || !text.empty()) return t;
  }
  t.pid = static_cast<long>(pid);
  t.import_length = length;
  return t;
}

namespace {

bool ProcessRuns(long pid) {
  if (pid == static_cast<long>(::getpid())) return false;  // an earlier run with our id
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// Mends the import file after a killed run of ours that recorded length:
// what follows it must be one whole message, else it is cut off.
int MendImportFile(std::string_view import_path, std::int64_t length) {
  char path[kMaxPath];
  if (!NativePath(import_path, path, sizeof path)) return kIoOk;  // no such file to mend
  int fd = ::open(path, O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return kIoOk;  // nothing to mend
    return NoteFailure(ErrnoToCode(errno, path), IoVerb::kMend, path);
  }
  int code = kIoOk;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    code = NoteFailure(ErrnoToCode(errno, nullptr), IoVerb::kMend, path);
  } else if (S_ISREG(st.st_mode) && st.st_size > length) {
    static constexpr char kEnd[] = "\r\n/EX\r\n";
    constexpr std::size_t kEndSize = sizeof kEnd - 1;
    char tail[kEndSize];
    bool whole = st.st_size - length >= static_cast<off_t>(kEndSize) &&
                 ::pread(fd, tail, kEndSize, st.st_size - static_cast<off_t>(kEndSize)) ==
                     static_cast<ssize_t>(kEndSize) &&
                 std::memcmp(tail, kEnd, kEndSize) == 0;
    if (!whole && ::ftruncate(fd, static_cast<off_t>(length)) != 0) {
      code = NoteFailure(ErrnoToCode(errno, nullptr), IoVerb::kMend, path);
    }
  }
  ::close(fd);
  return code;
}

enum class LockState : std::uint8_t {
  kGone,     // no lock there now: try again at once
  kLive,     // held: wait
  kDead,     // left by a run that is gone and has to be mended after
  kRemoved,  // stale, and removed
};

// How a lock is handled: a report run taking the lock removes every stale
// one but those to mend after; with the run lock held it mends after those
// too; a filter run removes only the locks of runs that are gone.
enum class Takeover : std::uint8_t { kStale, kStaleAndMend, kDeadOnly };

// Judges the lock file at path and removes it when the takeover allows,
// holding an flock on it all the while, so that no other run of ours
// judges or removes it at the same time.
int LookAtLock(const char* path, std::string_view import_path, Takeover takeover,
               LockState* state) {
  *state = LockState::kLive;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) {
      *state = LockState::kGone;
      return kIoOk;
    }
    // Unreadable: only its age can tell, as FBB sees it.
    struct stat st;
    if (takeover != Takeover::kDeadOnly && ::stat(path, &st) == 0 &&
        ::time(nullptr) - st.st_mtime > kImportLockStaleSeconds && ::unlink(path) == 0) {
      *state = LockState::kRemoved;
    }
    return kIoOk;
  }
  struct stat held, named;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {  // another run is looking at it
    ::close(fd);
    return kIoOk;
  }
  if (::fstat(fd, &held) != 0 || ::stat(path, &named) != 0 || held.st_dev != named.st_dev ||
      held.st_ino != named.st_ino) {
    ::close(fd);  // replaced or removed meanwhile
    *state = LockState::kGone;
    return kIoOk;
  }
  char text[64];
  ssize_t got = ::read(fd, text, sizeof text);
  LockText lock = ParseLockText(got > 0 ? std::string_view(text, static_cast<std::size_t>(got))
                                        : std::string_view());
  const bool dead = lock.pid != 0 && !ProcessRuns(lock.pid);
  const bool old = ::time(nullptr) - held.st_mtime > kImportLockStaleSeconds;
  const bool to_mend = dead && lock.import_length >= 0;
  int code = kIoOk;
  bool remove = false;
  switch (takeover) {
    case Takeover::kStale:
      remove = (dead || old) && !to_mend;
      if (to_mend) *state = LockState::kDead;
      break;
    case Takeover::kStaleAndMend:
      remove = dead || old;
      break;
    case Takeover::kDeadOnly:
      remove = dead;
      break;
  }
  if (remove && to_mend) code = MendImportFile(import_path, lock.import_length);
  if (remove && code == kIoOk && ::unlink(path) == 0) *state = LockState::kRemoved;
  ::close(fd);
  return code;
}

// Makes the lock file at path with the run's process id in it, or fails as
// an exclusive create does (EEXIST when there is one). The file is written
// before it gets its name, so no lock of ours is ever seen without its id,
// not even after a kill: an unnamed file in the lock's directory, then
// linked to the name. Where the file system has no unnamed files, an
// exclusive create and a write.
int MakeLockFile(const char* path) {
  char id[24];
  int n = std::snprintf(id, sizeof id, "%ld\n", static_cast<long>(::getpid()));
  char dir[kMaxPath];
  const char* slash = std::strrchr(path, '/');
  std::size_t dir_len = slash == nullptr ? 0 : static_cast<std::size_t>(slash - path);
  if (slash == path) dir_len = 1;  // the root
  if (dir_len == 0) {
    std::memcpy(dir, ".", 2);
  } else {
    std::memcpy(dir, path, dir_len);
    dir[dir_len] = '\0';
  }
  int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  if (fd >= 0) {
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::write(fd, id, static_cast<std::size_t>(n)) == n &&
        ::linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) {
      return fd;
    }
    const int error_number = errno;
    ::close(fd);
    if (error_number == EEXIST) {
      errno = error_number;
      return -1;
    }
    // Anything else (no /proc, a file system that cannot link it): the
    // exclusive create below tells.
  } else if (errno == ENOENT || errno == ENOTDIR) {
    return -1;  // no directory for the lock
  }
  fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) (void)!::write(fd, id, static_cast<std::size_t>(n));
  return fd;
}

}  // namespace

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
    SignalBlock signals;
    BlockEndSignals(signals);
    int fd = MakeLockFile(lock.path);
    if (fd >= 0) {
      struct stat st;
      ::fstat(fd, &st);
      lock.fd = fd;
      lock.held = true;
      SetHeldLockFile(lock.path, static_cast<std::uint64_t>(st.st_dev),
                      static_cast<std::uint64_t>(st.st_ino));
      UnblockEndSignals(signals);
      return kIoOk;
    }
    const int error_number = errno;
    UnblockEndSignals(signals);
    if (error_number == EINTR) continue;
    // Without the import file's directory nothing can be imported or
    // written there: go on unlocked, and the import file's own open reports
    // it, only when the run comes to write.
    if (error_number == ENOENT || error_number == ENOTDIR) return kIoOk;
    if (error_number != EEXIST) {
      return NoteFailure(ErrnoToCode(error_number, lock.path), IoVerb::kLock, lock.path);
    }
    LockState state;
    if (int code = LookAtLock(lock.path, import_path, Takeover::kStale, &state)) return code;
    if (state == LockState::kGone || state == LockState::kRemoved) continue;
    if (state == LockState::kDead) {
      // Mending the import file needs the run lock: no run of ours writes
      // to it meanwhile.
      int left = kImportLockWaitSeconds - static_cast<int>(SecondsSince(start));
      int run_lock = -1;
      if (left > 0 && LockRuns(left, &run_lock) == kIoOk) {
        int code = LookAtLock(lock.path, import_path, Takeover::kStaleAndMend, &state);
        UnlockRuns(run_lock);
        if (code != kIoOk) return code;
        continue;
      }
    }
    if (SecondsSince(start) >= kImportLockWaitSeconds) {
      char reason[64];
      std::snprintf(reason, sizeof reason, "held by another program for %d s",
                    kImportLockWaitSeconds);
      return NoteFailure(kSharingViolation, IoVerb::kLock, lock.path, reason);
    }
    Pause100Ms();
  }
}

void ReleaseImportLock(ImportLock& lock) {
  SignalBlock signals;
  BlockEndSignals(signals);
  if (lock.held) RemoveHeldLockFile();  // only while the path names the lock we made
  if (lock.fd >= 0) ::close(lock.fd);
  lock.fd = -1;
  lock.held = false;
  SetHeldLockFile(nullptr);
  UnblockEndSignals(signals);
}

int RecordImportLength(ImportLock& lock, std::int64_t length) {
  if (!lock.held || lock.fd < 0) return kIoOk;
  char text[48];
  int n = std::snprintf(text, sizeof text, "%ld %lld\n", static_cast<long>(::getpid()),
                        static_cast<long long>(length));
  if (::pwrite(lock.fd, text, static_cast<std::size_t>(n), 0) != n ||
      ::ftruncate(lock.fd, n) != 0) {
    return NoteFailure(errno != 0 ? ErrnoToCode(errno, nullptr) : kDiskFull, IoVerb::kWrite,
                       lock.path);
  }
  return kIoOk;
}

int ClearDeadImportLock(std::string_view import_path) {
  if (!ImportIsRegularFile(import_path)) return kIoOk;
  char path[kMaxPath];
  ImportLockName(import_path, path, sizeof path);
  LockState state;
  return LookAtLock(path, import_path, Takeover::kDeadOnly, &state);
}

}  // namespace msgsieve
