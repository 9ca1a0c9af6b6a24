#include "base/io_error.h"

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "base/console.h"
#include "base/format_buffer.h"
#include "base/stderr_line.h"
#include "base/stderr_write.h"

namespace msgsieve {

// "Runtime error " code " at " SSSS ":" OOOO "." CR LF: 30 bytes and the code,
// at most 11 characters for an int.
static_assert(kRunTimeErrorLineSize >= 30 + 11 + 1, "the longest line and its NUL fit");

int FormatRunTimeError(int code, CheckSite site, char* out) {
  unsigned s = static_cast<unsigned>(site);
  FormatBuffer b = StartFormat(out, kRunTimeErrorLineSize);
  PutText(b, "Runtime error ");
  PutDecimal(b, code, 3);
  PutText(b, " at ");
  PutHex(b, s >> 16, 4);
  PutText(b, ":");
  PutHex(b, s & 0xFFFF, 4);
  PutText(b, ".\r\n");
  return EndFormat(b);
}

namespace {

// The process ends at once on a run-time error, from deep inside a step, so
// the one lock it may hold for FBB is known here rather than in the run state.
// A signal handler reads it too.
const char* volatile held_lock_file = nullptr;
volatile bool held_lock_known = false;
volatile std::uint64_t held_lock_device = 0;
volatile std::uint64_t held_lock_inode = 0;

int held_run_lock = -1;

// The exit code of a run-time error when it is not the error number.
int error_exit_code = 0;
// Error numbers that end the run with 0 instead (none while low > high).
int accept_low = 1;
int accept_high = 0;

// The errno that ErrnoToCode last mapped, with the code it gave.
int mapped_errno = 0;
int mapped_code = 0;

// The failure noted for the diagnostic line.
struct Failure {
  int code = 0;
  IoVerb verb = IoVerb::kNone;
  int error_number = 0;   // 0: reason or the meaning of the code
  char reason[128] = {};  // a text of the program's own
  char path[kMaxPath] = {};
};
Failure noted;

void WriteAllTo(int fd, const char* p, int n) {
  if (fd == 2) return WriteStandardError(p, static_cast<std::size_t>(n));
  while (n > 0) {
    ssize_t w = ::write(fd, p, static_cast<std::size_t>(n));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    p += w;
    n -= static_cast<int>(w);
  }
}

const char* VerbText(IoVerb verb) {
  switch (verb) {
    case IoVerb::kOpen:
      return "open";
    case IoVerb::kCreate:
      return "create";
    case IoVerb::kAppend:
      return "append to";
    case IoVerb::kRead:
      return "read";
    case IoVerb::kWrite:
      return "write to";
    case IoVerb::kClose:
      return "close";
    case IoVerb::kErase:
      return "erase";
    case IoVerb::kLock:
      return "lock";
    case IoVerb::kSize:
      return "take the size of";
    case IoVerb::kMend:
      return "mend";
    case IoVerb::kNone:
      break;
  }
  return "";
}

// The meaning of a code that no system error number explains.
const char* CodeMeaning(int code) {
  switch (code) {
    case kDiskFull:
      return "disk full (a write stored fewer bytes than it was given)";
    case kNotOpen:
      return "the channel is not open";
    case kNotOpenForInput:
      return "the channel is not open for reading";
    case kNotOpenForOutput:
      return "the channel is not open for writing";
    case kDivisionByZero:
      return "division by zero in the percentage of garbage";
    case kSharingViolation:
      return "locked by another process";
    default:
      return code > 0 && code < 200 ? std::strerror(code) : "unknown error";
  }
}

}  // namespace

void SetHeldLockFile(const char* path) {
  held_lock_known = false;
  held_lock_file = path;
}

void SetHeldLockFile(const char* path, std::uint64_t device, std::uint64_t inode) {
  held_lock_file = nullptr;
  held_lock_device = device;
  held_lock_inode = inode;
  held_lock_known = path != nullptr;
  held_lock_file = path;
}

void RemoveHeldLockFile() {
  const char* path = held_lock_file;
  if (path == nullptr) return;
  if (held_lock_known) {
    struct stat st;
    if (::stat(path, &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != held_lock_device ||
        static_cast<std::uint64_t>(st.st_ino) != held_lock_inode) {
      return;  // no longer ours
    }
  }
  ::unlink(path);
}

namespace {

void EndOnSignal(int signal_number) {
  RemoveHeldLockFile();
  // The handler was installed to run once: the signal, raised again, now
  // ends the process as it would have without the handler.
  ::raise(signal_number);
}

}  // namespace

namespace {

constexpr int kRunEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

}  // namespace

void RunEndingSignals(sigset_t* set) {
  sigemptyset(set);
  for (int s : kRunEndingSignals) ::sigaddset(set, s);
}

void EndRunOnSignals() {
  static bool set = false;
  if (!set) {
    set = true;
    struct sigaction end = {};
    end.sa_handler = EndOnSignal;
    RunEndingSignals(&end.sa_mask);
    end.sa_flags = SA_RESETHAND;
    for (int s : kRunEndingSignals) ::sigaction(s, &end, nullptr);
  }
  IgnoreFileSizeSignal();
}

void IgnoreFileSizeSignal() {
  static bool set = false;
  if (set) return;
  set = true;
  ::signal(SIGXFSZ, SIG_IGN);
}

void SetRunTimeErrorExitCode(int exit_code) {
  error_exit_code = exit_code;
}

void SetRunTimeErrorsAccepted(int low, int high) {
  accept_low = low;
  accept_high = high;
}

int RunTimeErrorExitCode(int code) {
  if (error_exit_code != 0) return error_exit_code;
  return code >= accept_low && code <= accept_high ? 0 : code;
}

int NoteFailure(int code, IoVerb verb, const char* path, const char* reason) {
  if (code == kIoOk) return code;
  noted.code = code;
  noted.verb = verb;
  noted.error_number = mapped_code == code ? mapped_errno : 0;
  FormatBuffer b = StartFormat(noted.reason, sizeof noted.reason);
  PutText(b, reason != nullptr ? reason : CodeMeaning(code));
  EndFormat(b);
  std::size_t n = path != nullptr ? std::strlen(path) : 0;
  if (n >= sizeof noted.path) n = sizeof noted.path - 1;
  if (n > 0) std::memcpy(noted.path, path, n);
  noted.path[n] = '\0';
  mapped_code = 0;
  mapped_errno = 0;
  return code;
}

int FormatDiagnostic(int code, char* out, int size) {
  const bool known = noted.code == code;
  const char* reason = known && noted.error_number != 0 ? std::strerror(noted.error_number)
                       : known                          ? noted.reason
                                                        : CodeMeaning(code);
  FormatBuffer b = StartFormat(out, static_cast<std::size_t>(size));
  PutText(b, "msgsieve: ");
  if (known && noted.verb != IoVerb::kNone) {
    // The path comes from outside: escaped, so that the line stays one line.
    static char path[kMaxPath * 4];
    const std::size_t path_len = EscapeField(noted.path, path, sizeof path);
    PutText(b, "cannot ");
    PutText(b, VerbText(noted.verb));
    PutText(b, " ");
    PutText(b, std::string_view(path, path_len));
    PutText(b, ": ");
  }
  PutText(b, reason);
  PutText(b, " (run-time error ");
  PutDecimal(b, code, 3);
  PutText(b, ")\n");
  int n = EndFormat(b);
  if (n >= size) {  // cut: still one line
    n = size - 1;
    out[n - 1] = '\n';
  }
  return n;
}

void SetHeldRunLock(int fd) {
  held_run_lock = fd;
}

void RunTimeError(int code, CheckSite site) {
  RemoveHeldLockFile();
  if (held_run_lock >= 0) ::close(held_run_lock);
  SendStandardError();
  char line[kRunTimeErrorLineSize];
  WriteAllTo(ConsoleFd(), line, FormatRunTimeError(code, site, line));
  static char diagnostic[kMaxPath * 4 + 256];
  WriteAllTo(2, diagnostic, FormatDiagnostic(code, diagnostic, sizeof diagnostic));
  ::_exit(RunTimeErrorExitCode(code));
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

int MapErrno(int error_number, const char* path) {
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

}  // namespace

int ErrnoToCode(int error_number, const char* path) {
  mapped_errno = error_number;
  mapped_code = MapErrno(error_number, path);
  return mapped_code;
}

}  // namespace msgsieve
