// The one failure path of a run: the run-time error report.
//
// Every operation on a channel or a file returns an error code, 0 for none.
// EndRunOnError() follows each of them at once: a non-zero code ends the run with the
// line "Runtime error NNN at SSSS:OOOO." (CR LF) on the console and the
// code as exit code. What earlier steps wrote stays written; output still held
// in the buffer of another open channel is dropped, not written.
//
// The report line is followed by one diagnostic line on the standard error
// that says what failed, on which file, and why, for the sysop:
//   msgsieve: cannot append to /var/lib/ax25/fbb/HELDLOG.REP: No space left
//   on device (run-time error 101)
// (one line). The failing operation notes it (NoteFailure) just before it
// gives its code; the reason is the system's own text for the error number
// behind the code.
//
// The location names the check site: SSSS is the subsystem (0001 run driver,
// 0002 configuration, 0003 message analysis, 0004 reports and notices, 0005
// console), OOOO the step and operation within it (high byte: step, low
// byte: operation). The values below are stable; docs/error-locations.md
// lists them.
#ifndef MSGSIEVE_BASE_IO_ERROR_H_
#define MSGSIEVE_BASE_IO_ERROR_H_

#include <signal.h>

#include <cstddef>
#include <cstdint>

namespace msgsieve {

// Error codes of the run-time error report.
enum IoCode : int {
  kIoOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kSharingViolation = 32,
  kDiskFull = 101,
  kNotOpen = 103,
  kNotOpenForInput = 104,
  kNotOpenForOutput = 105,
  kDivisionByZero = 200,
};

enum class CheckSite : std::uint32_t {
  // 0001: run driver and usage banner.
  kUsageCreate = 0x0001'0101,
  kUsageWrite = 0x0001'0102,
  kUsageClose = 0x0001'0103,
  // 0002: configuration.
  kConfigOpen = 0x0002'0101,
  kConfigRead = 0x0002'0102,
  kConfigClose = 0x0002'0103,
  // 0003: message analysis.
  kMessageOpen = 0x0003'0101,
  kMessageSize = 0x0003'0102,
  kBidsRewind = 0x0003'0201,
  kBidsRead = 0x0003'0202,
  kHeaderRewind = 0x0003'0301,
  kHeaderRead = 0x0003'0302,
  kRLinesOpen = 0x0003'0311,
  kRLinesWrite = 0x0003'0312,
  kRLinesClose = 0x0003'0313,
  kSevenPlusRewind = 0x0003'0401,
  kSevenPlusRead = 0x0003'0402,
  kBodyRewind = 0x0003'0501,
  kBodyRead = 0x0003'0502,
  kMessageClose = 0x0003'0503,
  kGarbagePercent = 0x0003'0601,
  // 0004: reports and notices.
  kConsoleOpen = 0x0004'0101,
  kConsoleWrite = 0x0004'0102,
  kConsoleClose = 0x0004'0103,
  kSummaryFileOpen = 0x0004'0111,
  kSummaryFileWrite = 0x0004'0112,
  kSummaryFileClose = 0x0004'0113,
  kHeldLogOpen = 0x0004'0201,
  kHeldLogWrite = 0x0004'0202,
  kHeldLogClose = 0x0004'0203,
  kHeldLogLock = 0x0004'0204,
  kHeldLogRead = 0x0004'0205,
  kNoticeOpen = 0x0004'0301,
  kNoticeWrite = 0x0004'0302,
  kNoticeClose = 0x0004'0303,
  kNoticeLock = 0x0004'0304,
  kCopyOpen = 0x0004'0311,
  kCopyRead = 0x0004'0312,
  kCopyClose = 0x0004'0313,
  kReportLogOpen = 0x0004'0401,
  kReportLogRead = 0x0004'0402,
  kReportLogClose = 0x0004'0403,
  kReportImportOpen = 0x0004'0411,
  kReportImportWrite = 0x0004'0412,
  kReportImportClose = 0x0004'0413,
  kReportImportLock = 0x0004'0414,
  kReportRunLock = 0x0004'0415,
  kReportLogErase = 0x0004'0421,
  kReportLogCreate = 0x0004'0422,
  kReportLogWrite = 0x0004'0423,
  kReportLogDone = 0x0004'0424,
};

// What a failed operation was doing, as the diagnostic line says it.
enum class IoVerb : std::uint8_t {
  kNone,    // no file operation: the line gives the reason alone
  kOpen,    // "cannot open"
  kCreate,  // "cannot create"
  kAppend,  // "cannot append to"
  kRead,    // "cannot read"
  kWrite,   // "cannot write to"
  kClose,   // "cannot close"
  kErase,   // "cannot erase"
  kLock,    // "cannot lock"
  kSize,    // "cannot take the size of"
  kMend,    // "cannot mend"
};

// Ends the run with the run-time error report for code at site: the report
// line on the console, the diagnostic line on the standard error.
[[noreturn]] void RunTimeError(int code, CheckSite site);

// Notes, for the diagnostic line of the run-time error that code may cause,
// that an operation (verb) on the file at path failed with code, and gives
// code back. path is the native path, or a description such as "the
// standard output"; it is copied. The reason is the system's text for the
// error number that ErrnoToCode last turned into this code; without one it
// is reason, and without that the meaning of the code.
int NoteFailure(int code, IoVerb verb, const char* path, const char* reason = nullptr);

// Formats the diagnostic line of code (newline included) into out (size
// bytes); gives its length. Without a matching NoteFailure the line gives
// the meaning of the code alone.
int FormatDiagnostic(int code, char* out, int size);

// Once the verdict of a filter run is hold, the hold stands: from then on a
// run-time error still prints its report, but the run ends with exit_code
// (3) instead of the error number, so that FBB holds the message it was
// asked to hold rather than storing it. 0 turns it off.
void SetRunTimeErrorExitCode(int exit_code);

// Error numbers from low to high end the run with 0 instead of the number
// (unless SetRunTimeErrorExitCode gave a code of its own): a caller that
// reads some exit codes as orders, as FBB reads those of its filter, gets
// no order from a failure. low > high turns it off.
void SetRunTimeErrorsAccepted(int low, int high);

// The exit code that a run-time error with code ends the run with.
int RunTimeErrorExitCode(int code);

// Does nothing for kIoOk; ends the run with the report otherwise.
inline void EndRunOnError(int code, CheckSite site) {
  if (code != kIoOk) RunTimeError(code, site);
}

// A lock file that the run holds for FBB (its import lock): the run-time
// error report removes it before the process ends, since a lock left behind
// would stop FBB's import until it is old enough to be taken for stale. Null
// when none is held. The path must stay valid while it is set.
void SetHeldLockFile(const char* path);
// The same with the identity (device and inode) of the lock file the run
// made: it is removed only while the path still names that very file, so a
// lock that another run has put there since is left alone.
void SetHeldLockFile(const char* path, std::uint64_t device, std::uint64_t inode);
// Removes the held lock file as the run-time error report does; safe in a
// signal handler. The lock stays registered.
void RemoveHeldLockFile();

// The descriptor whose flock is the run lock (host/run_lock.h) while the
// run holds it, -1 when none: the run-time error report closes it before it
// writes anything, so that a console that does not take the report never
// keeps the other runs waiting.
void SetHeldRunLock(int fd);

// The run's signals: SIGTERM, SIGINT, SIGHUP and SIGQUIT remove a held lock
// file and then end the run as the signal does; SIGXFSZ is ignored, so that
// a write beyond the file-size limit fails as a write (EFBIG) and takes the
// run-time error path instead of killing the run halfway through a file.
// Both are set once in a run, whoever asks first: a filter run asks only
// when it takes a lock (host/run_lock.h) and the file-size signal only when
// it opens a file for writing, so that a run which does neither (an
// accepted message) spends no system call on them; until then, a signal
// ends the run as the handler would (no lock to remove) and no file can
// grow.
void EndRunOnSignals();
void IgnoreFileSizeSignal();

// Fills set with the signals that end a run (those above, not SIGXFSZ), for
// code that must not be cut short by them.
void RunEndingSignals(sigset_t* set);

// Room for the report line and its NUL: the line is 33 bytes with a code of
// three digits, 41 with the longest int.
inline constexpr std::size_t kRunTimeErrorLineSize = 48;

// Formats the report line, CR LF included, into out (kRunTimeErrorLineSize
// bytes); gives its length.
int FormatRunTimeError(int code, CheckSite site, char* out);

// Maps an errno of a failed operation on path to the run's error code, and
// keeps the errno for the diagnostic line (NoteFailure). path may be null
// when the parent directory does not matter.
int ErrnoToCode(int error_number, const char* path);

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_IO_ERROR_H_
