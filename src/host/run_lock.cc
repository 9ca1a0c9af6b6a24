#include "host/run_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "base/dos_files.h"
#include "base/format_buffer.h"
#include "base/io_error.h"
#include "base/whole_write.h"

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

// The signals that end a run remove a held lock (base/io_error.h). A lock
// file is registered with its identity before it gets its name and
// forgotten only after it lost it, while the file is still open, so that
// no other file can have that identity: a signal at any moment removes the
// name only while it names our file, and its handler ends the run, so the
// run never removes the name after the handler did. Only the exclusive
// create, whose file is named before its identity is known, keeps the
// signals waiting from the create to the registration.
struct SignalBlock {
  sigset_t old;
};

void BlockEndSignals(SignalBlock& b) {
  sigset_t set;
  RunEndingSignals(&set);
  ::sigprocmask(SIG_BLOCK, &set, &b.old);
}

void UnblockEndSignals(const SignalBlock& b) {
  ::sigprocmask(SIG_SETMASK, &b.old, nullptr);
}

// Registers the lock file open as fd at path as the one the run holds.
bool RegisterLockFile(int fd, const char* path) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  SetHeldLockFile(path, static_cast<std::uint64_t>(st.st_dev),
                  static_cast<std::uint64_t>(st.st_ino));
  return true;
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
      FormatBuffer b = StartFormat(reason, sizeof reason);
      PutText(b, "another run held it for ");
      PutDecimal(b, wait_seconds);
      PutText(b, " s");
      EndFormat(b);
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

namespace {

constexpr std::string_view kLockMarker = " msgsieve\n";

// Stale at the end of its 300 s, as FBB judges it: another program's lock.
bool OlderThanStaleAge(const struct stat& st) {
  return ::time(nullptr) - st.st_mtime > kImportLockStaleSeconds;
}

enum class LockState : std::uint8_t {
  kGone,     // no lock there now: try again
  kLive,     // held: wait
  kRemoved,  // stale (mended after when it was ours), and removed
};

// A lock that cannot be opened as a file of its own (a symbolic link, one
// we may not read, a FIFO): another program's, judged by its own age.
LockState JudgeByAge(const char* path) {
  struct stat st;
  if (::lstat(path, &st) != 0) return errno == ENOENT ? LockState::kGone : LockState::kLive;
  if (OlderThanStaleAge(st) && ::unlink(path) == 0) return LockState::kRemoved;
  return LockState::kLive;
}

// Judges the lock file at path and removes it when it is stale, mending
// the import file after a dead lock of ours first; holds the flock on it
// all the while, so that no other run of ours judges or removes it at the
// same time.
int LookAtLock(const char* path, std::string_view import_path, LockState* state) {
  *state = LockState::kLive;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) {
    *state = errno == ENOENT ? LockState::kGone : JudgeByAge(path);
    return kIoOk;
  }
  struct stat held, named;
  if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
    ::close(fd);
    *state = JudgeByAge(path);
    return kIoOk;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {  // its maker lives, or another run judges it
    ::close(fd);
    return kIoOk;
  }
  if (::lstat(path, &named) != 0 || held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    ::close(fd);  // replaced or removed meanwhile
    *state = LockState::kGone;
    return kIoOk;
  }
  char text[64];
  ssize_t got = ::pread(fd, text, sizeof text, 0);
  const LockText lock = ParseLockText(
      got > 0 ? std::string_view(text, static_cast<std::size_t>(got)) : std::string_view());
  int code = kIoOk;
  bool remove = OlderThanStaleAge(held);
  if (lock.ours) {  // flocked by us: its maker is gone
    char import[kMaxPath];
    bool cut = false;
    if (NativePath(import_path, import, sizeof import)) {
      code = MendTornWrite(fd, static_cast<std::int64_t>(lock.line_size), import, &cut);
    }
    remove = code == kIoOk;
  }
  if (remove && ::unlink(path) == 0) *state = LockState::kRemoved;
  ::close(fd);
  return code;
}

// Makes the lock file at path, flocked, with its first line in it, and
// registers it (RegisterLockFile), or fails as an exclusive create does
// (EEXIST when there is one), registering nothing. The file is written,
// flocked and registered before it gets its name, so no lock of ours is
// ever seen without its line or its flock, not even after a kill, and a
// signal finds it registered as soon as it has its name: an unnamed file in
// the lock's directory, then linked to the name. Where the file system has
// no unnamed files, an exclusive create, the flock and a write, with the
// signals waiting until it is registered.
int MakeLockFile(const char* path, std::size_t* line_size) {
  char id[48];
  FormatBuffer b = StartFormat(id, sizeof id);
  PutDecimal(b, ::getpid());
  PutText(b, kLockMarker);
  int n = EndFormat(b);
  *line_size = static_cast<std::size_t>(n);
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
    FormatBuffer fd_path = StartFormat(self, sizeof self);
    PutText(fd_path, "/proc/self/fd/");
    PutDecimal(fd_path, fd);
    EndFormat(fd_path);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::write(fd, id, static_cast<std::size_t>(n)) == n &&
        RegisterLockFile(fd, path)) {
      if (::linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) return fd;
      const int error_number = errno;
      SetHeldLockFile(nullptr);  // before the close: the file keeps its identity while open
      errno = error_number;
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
  SignalBlock signals;
  BlockEndSignals(signals);
  fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd >= 0) {
    // A run judging it meanwhile finds no line of ours and leaves it (its
    // age is 0); it holds the flock only for that moment.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    (void)!::write(fd, id, static_cast<std::size_t>(n));
    if (!RegisterLockFile(fd, path)) SetHeldLockFile(path);  // ours without a doubt: just made
  }
  const int error_number = errno;
  UnblockEndSignals(signals);
  errno = error_number;
  return fd;
}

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

LockText ParseLockText(std::string_view text) {
  LockText t;
  std::size_t n = 0;
  long pid = 0;
  while (n < text.size() && n < 9 && text[n] >= '0' && text[n] <= '9')
    pid = pid * 10 + (text[n++] - '0');
  if (n == 0 || pid <= 0 || text.substr(n, kLockMarker.size()) != kLockMarker) return t;
  t.ours = true;
  t.pid = pid;
  t.line_size = n + kLockMarker.size();
  return t;
}

bool ImportIsRegularFile(std::string_view import_path) {
  if (import_path.empty()) return false;
  char path[kMaxPath];
  if (!NativePath(import_path, path, sizeof path)) return false;
  struct stat st;
  if (::stat(path, &st) != 0) return true;  // it will be created as one
  return S_ISREG(st.st_mode);
}

int TakeImportLock(std::string_view import_path, int wait_seconds, ImportLock& lock) {
  // The lock file made here is removed by a signal that ends the run.
  EndRunOnSignals();
  ImportLockName(import_path, lock.path, sizeof lock.path);
  struct timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    std::size_t line_size = 0;
    int fd = MakeLockFile(lock.path, &line_size);  // registered when made
    if (fd >= 0) {
      lock.fd = fd;
      lock.held = true;
      lock.journal_at = static_cast<std::int64_t>(line_size);
      return kIoOk;
    }
    const int error_number = errno;
    if (error_number == EINTR) continue;
    // Without the import file's directory nothing can be imported or
    // written there: go on unlocked, and the import file's own open reports
    // it, only when the run comes to write.
    if (error_number == ENOENT || error_number == ENOTDIR) return kIoOk;
    if (error_number != EEXIST) {
      return NoteFailure(ErrnoToCode(error_number, lock.path), IoVerb::kLock, lock.path);
    }
    LockState state;
    if (int code = LookAtLock(lock.path, import_path, &state)) return code;
    if (SecondsSince(start) >= wait_seconds) {
      char reason[64];
      FormatBuffer b = StartFormat(reason, sizeof reason);
      PutText(b, "held by another program for ");
      PutDecimal(b, wait_seconds);
      PutText(b, " s");
      EndFormat(b);
      return NoteFailure(kSharingViolation, IoVerb::kLock, lock.path, reason);
    }
    // A lock just removed is tried for again at once; any other lock is
    // waited for.
    if (state != LockState::kRemoved) Pause100Ms();
  }
}

void ReleaseImportLock(ImportLock& lock) {
  // No signal waits here: one that comes meanwhile removes the name only
  // while it still names our file, which stays open (and so keeps its
  // identity) until it is forgotten, and its handler ends the run.
  if (lock.held) RemoveHeldLockFile();  // only while the path names the lock we made
  SetHeldLockFile(nullptr);
  if (lock.fd >= 0) ::close(lock.fd);  // and the flock goes with it
  lock.fd = -1;
  lock.held = false;
}

}  // namespace msgsieve
