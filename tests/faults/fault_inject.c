/* A test-only library, loaded with LD_PRELOAD, that makes one chosen file
 * operation of a process fail with a chosen errno. The fault cases use it to
 * show what a run does when an operation on one of its files fails; nothing
 * of it is part of the product.
 *
 * Configured by the environment:
 *   FAULT_CALL   open        any open of the file
 *                open-read   an open for reading only
 *                open-write  an open for writing (O_WRONLY or O_RDWR)
 *                open-creat  an open with O_CREAT
 *                read, write, close, unlink, ftruncate, lseek
 *                (read covers pread too)
 *   FAULT_PATH   fnmatch pattern of the path; for read, write, close and
 *                ftruncate the path the descriptor stands for
 *                (/proc/self/fd), e.g. "*" "/HELDLOG.REP"
 *   FAULT_ERRNO  the errno, as a number or a name (ENOSPC, EIO, ...); for
 *                write, 0 makes the call store nothing and return 0
 *   FAULT_SKIP   matching calls to let through first (default 0)
 *   FAULT_COUNT  matching calls to fail after those (default: all)
 *   FAULT_TRACE  a file that gets one line per matching call, failed or
 *                not, so a case can count the calls of a clean run
 *   FAULT_SHORT  for write: the first failing call stores this many bytes
 *                of what it was given and returns their count, as a disk
 *                that fills up during the write does; the calls after it
 *                fail as usual
 *   FAULT_KILL   1: right after that first failing write (its short part
 *                stored) the process kills itself with SIGKILL, as a kill
 *                that comes during a large write leaves it
 * Without FAULT_CALL every call passes through unchanged.
 *
 * Pause points let a test interleave processes deterministically:
 *   FAULT_PAUSE      up to four points "CALL PATTERN [SKIP]", separated by
 *                    ";" (CALL and PATTERN as above; SKIP matching calls go
 *                    through first)
 *                    (CALL may also be "linked": right after a link
 *                    was made, at its new name)
 *   FAULT_PAUSE_DIR  a directory: at point N the library creates the file
 *                    paused.N there, waits until a file go.N appears (at
 *                    most 60 s) and then lets the call go on; each point
 *                    pauses once
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum Call {
  kNone,
  kOpen,
  kOpenRead,
  kOpenWrite,
  kOpenCreat,
  kRead,
  kWrite,
  kClose,
  kUnlink,
  kFtruncate,
  kLseek,
  kLinked
};

static struct {
  int ready;
  enum Call call;
  const char* pattern;
  int error_number;
  long skip;
  long count; /* < 0: no limit */
  const char* trace;
  long seen;
  long short_write; /* < 0: none */
  int kill_after;
} config;

#define kMaxPauses 4
static struct {
  enum Call call;
  char pattern[256];
  long skip;
  long seen;
  int done;
} pauses[kMaxPauses];
static int pause_count;
static const char* pause_dir;

static ssize_t (*real_read)(int, void*, size_t);
static ssize_t (*real_pread)(int, void*, size_t, off_t);
static ssize_t (*real_write)(int, const void*, size_t);
static int (*real_open)(const char*, int, ...);
static int (*real_openat)(int, const char*, int, ...);
static int (*real_close)(int);
static int (*real_unlink)(const char*);
static int (*real_ftruncate)(int, off_t);
static off_t (*real_lseek)(int, off_t, int);
static int (*real_linkat)(int, const char*, int, const char*, int);

static const struct {
  const char* name;
  int value;
} kErrnoNames[] = {
    {"ENOENT", ENOENT}, {"ENOTDIR", ENOTDIR}, {"EACCES", EACCES}, {"EPERM", EPERM},
    {"EROFS", EROFS},   {"EISDIR", EISDIR},   {"EMFILE", EMFILE}, {"ENFILE", ENFILE},
    {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT},   {"EIO", EIO},       {"EBUSY", EBUSY},
    {"ENOMEM", ENOMEM}, {"EINTR", EINTR},     {"EFBIG", EFBIG},   {"ENXIO", ENXIO},
};

static int ParseErrno(const char* text) {
  if (text == NULL || *text == '\0') return EIO;
  if (text[0] >= '0' && text[0] <= '9') return atoi(text);
  for (size_t i = 0; i < sizeof kErrnoNames / sizeof kErrnoNames[0]; ++i) {
    if (strcmp(kErrnoNames[i].name, text) == 0) return kErrnoNames[i].value;
  }
  fprintf(stderr, "fault_inject: unknown FAULT_ERRNO %s\n", text);
  abort();
}

static enum Call ParseCall(const char* text) {
  static const struct {
    const char* name;
    enum Call call;
  } kCalls[] = {{"open", kOpen},
                {"open-read", kOpenRead},
                {"open-write", kOpenWrite},
                {"open-creat", kOpenCreat},
                {"read", kRead},
                {"write", kWrite},
                {"close", kClose},
                {"unlink", kUnlink},
                {"ftruncate", kFtruncate},
                {"lseek", kLseek},
                {"linked", kLinked}};
  if (text == NULL || *text == '\0') return kNone;
  for (size_t i = 0; i < sizeof kCalls / sizeof kCalls[0]; ++i) {
    if (strcmp(kCalls[i].name, text) == 0) return kCalls[i].call;
  }
  fprintf(stderr, "fault_inject: unknown FAULT_CALL %s\n", text);
  abort();
}

static void Setup(void) {
  if (config.ready) return;
  real_read = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
  real_pread = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread");
  real_write = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  real_open = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  real_openat = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
  real_close = (int (*)(int))dlsym(RTLD_NEXT, "close");
  real_unlink = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
  real_ftruncate = (int (*)(int, off_t))dlsym(RTLD_NEXT, "ftruncate");
  real_lseek = (off_t(*)(int, off_t, int))dlsym(RTLD_NEXT, "lseek");
  real_linkat = (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
  config.call = ParseCall(getenv("FAULT_CALL"));
  config.pattern = getenv("FAULT_PATH");
  if (config.pattern == NULL) config.pattern = "*";
  config.error_number = ParseErrno(getenv("FAULT_ERRNO"));
  const char* skip = getenv("FAULT_SKIP");
  const char* count = getenv("FAULT_COUNT");
  config.skip = skip ? atol(skip) : 0;
  config.count = count ? atol(count) : -1;
  config.trace = getenv("FAULT_TRACE");
  const char* short_write = getenv("FAULT_SHORT");
  config.short_write = short_write ? atol(short_write) : -1;
  const char* kill_after = getenv("FAULT_KILL");
  config.kill_after = kill_after != NULL && strcmp(kill_after, "1") == 0;
  pause_dir = getenv("FAULT_PAUSE_DIR");
  const char* list = getenv("FAULT_PAUSE");
  while (list != NULL && *list != '\0' && pause_count < kMaxPauses) {
    const char* end = strchr(list, ';');
    size_t n = end ? (size_t)(end - list) : strlen(list);
    char point[300], call[32] = "";
    if (n >= sizeof point) n = sizeof point - 1;
    memcpy(point, list, n);
    point[n] = '\0';
    long skip = 0;
    if (sscanf(point, "%31s %255s %ld", call, pauses[pause_count].pattern, &skip) >= 2) {
      pauses[pause_count].call = ParseCall(call);
      pauses[pause_count].skip = skip;
      ++pause_count;
    }
    list = end ? end + 1 : NULL;
  }
  config.ready = 1;
}

/* Waits at the pause points that match this call. */
static void Pause(enum Call call, const char* path) {
  Setup();
  if (pause_dir == NULL || path == NULL) return;
  for (int i = 0; i < pause_count; ++i) {
    if (pauses[i].done || pauses[i].call != call || fnmatch(pauses[i].pattern, path, 0) != 0) {
      continue;
    }
    if (pauses[i].seen++ < pauses[i].skip) continue;
    pauses[i].done = 1;
    char file[4200];
    snprintf(file, sizeof file, "%s/paused.%d", pause_dir, i + 1);
    int fd = real_open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) real_close(fd);
    snprintf(file, sizeof file, "%s/go.%d", pause_dir, i + 1);
    for (int tick = 0; tick < 12000 && access(file, F_OK) != 0; ++tick) {
      struct timespec pause = {0, 5 * 1000 * 1000};
      nanosleep(&pause, NULL);
    }
  }
}

static int HasPause(enum Call call) {
  Setup();
  for (int i = 0; i < pause_count; ++i) {
    if (!pauses[i].done && pauses[i].call == call) return 1;
  }
  return 0;
}

/* The path a descriptor stands for, or NULL. */
static const char* FdPath(int fd, char* path, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, size - 1);
  if (n < 0) return NULL;
  path[n] = '\0';
  return path;
}

static void PauseFd(enum Call call, int fd) {
  if (!HasPause(call)) return;
  char path[4096];
  Pause(call, FdPath(fd, path, sizeof path));
}

static void PauseOpen(const char* path, int flags) {
  int access_mode = flags & O_ACCMODE;
  Pause(kOpen, path);
  Pause(access_mode == O_RDONLY ? kOpenRead : kOpenWrite, path);
  if (flags & O_CREAT) Pause(kOpenCreat, path);
}

static void Trace(const char* what, const char* path) {
  if (config.trace == NULL) return;
  int fd = real_open(config.trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[4200];
  int n = snprintf(line, sizeof line, "%s %s\n", what, path);
  if (n > 0) real_write(fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
  real_close(fd);
}

/* Whether this call of kind `call` on `path` fails; counts matching calls. */
static int ShouldFail(enum Call call, const char* path) {
  Setup();
  if (config.call != call || path == NULL) return 0;
  if (fnmatch(config.pattern, path, 0) != 0) return 0;
  Trace(getenv("FAULT_CALL"), path);
  long n = config.seen++;
  if (n < config.skip) return 0;
  return config.count < 0 || n < config.skip + config.count;
}

static int ShouldFailFd(enum Call call, int fd) {
  Setup();
  if (config.call != call) return 0;
  char path[4096];
  const char* p = FdPath(fd, path, sizeof path);
  return p != NULL && ShouldFail(call, p);
}

static int OpenFails(const char* path, int flags) {
  int access = flags & O_ACCMODE;
  return ShouldFail(kOpen, path) || (access == O_RDONLY && ShouldFail(kOpenRead, path)) ||
         (access != O_RDONLY && ShouldFail(kOpenWrite, path)) ||
         ((flags & O_CREAT) && ShouldFail(kOpenCreat, path));
}

static mode_t ModeArg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  PauseOpen(path, flags);
  if (OpenFails(path, flags)) {
    errno = config.error_number;
    return -1;
  }
  return real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return open(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  PauseOpen(path, flags);
  if (OpenFails(path, flags)) {
    errno = config.error_number;
    return -1;
  }
  return real_openat(dir, path, flags, mode);
}

/* The checked variants that fortified callers use. */
int __open_2(const char* path, int flags) {
  return open(path, flags);
}
int __open64_2(const char* path, int flags) {
  return open(path, flags);
}

ssize_t read(int fd, void* buf, size_t n) {
  PauseFd(kRead, fd);
  if (ShouldFailFd(kRead, fd)) {
    errno = config.error_number;
    return -1;
  }
  return real_read(fd, buf, n);
}

ssize_t pread(int fd, void* buf, size_t n, off_t offset) {
  if (ShouldFailFd(kRead, fd)) {
    errno = config.error_number;
    return -1;
  }
  return real_pread(fd, buf, n, offset);
}

ssize_t pread64(int fd, void* buf, size_t n, off_t offset) {
  return pread(fd, buf, n, offset);
}

ssize_t write(int fd, const void* buf, size_t n) {
  PauseFd(kWrite, fd);
  if (ShouldFailFd(kWrite, fd)) {
    if (config.short_write >= 0 && (size_t)config.short_write < n) {
      size_t part = (size_t)config.short_write;
      config.short_write = -1;
      ssize_t stored = part > 0 ? real_write(fd, buf, part) : 0;
      if (config.kill_after) kill(getpid(), SIGKILL);
      return stored;
    }
    if (config.kill_after) kill(getpid(), SIGKILL);
    if (config.error_number == 0) return 0;
    errno = config.error_number;
    return -1;
  }
  return real_write(fd, buf, n);
}

int close(int fd) {
  PauseFd(kClose, fd);
  if (ShouldFailFd(kClose, fd)) {
    real_close(fd); /* the descriptor is gone either way, as with a real failure */
    errno = config.error_number;
    return -1;
  }
  return real_close(fd);
}

int unlink(const char* path) {
  Pause(kUnlink, path);
  if (ShouldFail(kUnlink, path)) {
    errno = config.error_number;
    return -1;
  }
  return real_unlink(path);
}

int linkat(int old_dir, const char* old_path, int new_dir, const char* new_path, int flags) {
  Setup();
  int r = real_linkat(old_dir, old_path, new_dir, new_path, flags);
  if (r == 0) Pause(kLinked, new_path);
  return r;
}

int ftruncate(int fd, off_t length) {
  PauseFd(kFtruncate, fd);
  if (ShouldFailFd(kFtruncate, fd)) {
    errno = config.error_number;
    return -1;
  }
  return real_ftruncate(fd, length);
}

int ftruncate64(int fd, off_t length) {
  return ftruncate(fd, length);
}

off_t lseek(int fd, off_t offset, int whence) {
  if (ShouldFailFd(kLseek, fd)) {
    errno = config.error_number;
    return -1;
  }
  return real_lseek(fd, offset, whence);
}

off_t lseek64(int fd, off_t offset, int whence) {
  return lseek(fd, offset, whence);
}
