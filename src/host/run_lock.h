// Locks that keep overlapping runs from losing or mixing what they write.
//
// Our own runs exclude each other with an advisory lock (flock) on the FBB
// directory itself, so no file is added: a filter run holds it from its
// held-log append through its hold notices, a report run from reading the
// log to its re-creation. Where the directory cannot be opened the run goes
// on without it, and its file operations report what is wrong. The wait for
// it is bounded: a filter run, which FBB waits for with the whole board
// standing still, waits at most 10 s; a report run, which holds FBB's import
// lock meanwhile, at most 30 s. Then the run ends with run-time error 032.
//
// A report run that writes to a regular import file also takes FBB's own
// import lock: the import path with its extension replaced by ".lck" (".lck"
// appended when the name has none), created exclusively before the import
// file is opened and removed after it is closed. FBB never makes this lock;
// it only stops importing while the lock exists. A lock that a run of ours
// made holds one line of text: the run's process id, followed, once the run
// writes to the import file, by a blank and the import file's length before
// the message it is writing. A lock is waited for up to 30 s; it is stale,
// and removed, when it is older than 300 s (as FBB does) or at once when its
// process id names no running process on this machine. A lock without a
// readable process id (another program's) keeps the 300 s rule.
//
// Taking over a stale lock cannot remove a live one: the run that judges a
// lock holds an flock on the lock file itself while it reads and removes
// it, and checks that the path still names the file it judged; so two runs
// never judge and remove the same lock at once, and a run releasing its own
// lock removes it only while the path still names the file it made.
//
// Each report message goes to the import file with one write, but a run
// killed during that write (SIGKILL stops a large write between pages) can
// leave the message unfinished. The next run of ours that writes to the
// import file under the run lock and finds the killed run's lock mends it:
// when what follows the recorded length is not a whole message (ending in
// the line "/EX"), the import file is cut back to that length. Nobody wrote
// after the killed run meanwhile: FBB does not import while the lock exists,
// and our runs write only under the run lock, mending first.
#ifndef MSGSIEVE_HOST_RUN_LOCK_H_
#define MSGSIEVE_HOST_RUN_LOCK_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/fbb_host.h"

namespace msgsieve {

inline constexpr int kFilterRunLockWaitSeconds = 10;
inline constexpr int kReportRunLockWaitSeconds = 30;

// Takes the run lock, waiting at most wait_seconds; *fd gets the open
// directory to unlock later, or -1 when it could not be locked (the run goes
// on without). Gives 32 when other runs held the lock all that time.
int LockRuns(int wait_seconds, int* fd);
void UnlockRuns(int fd);

inline constexpr int kImportLockWaitSeconds = 30;
inline constexpr int kImportLockStaleSeconds = 300;

struct ImportLock {
  char path[kMaxPath] = {};
  bool held = false;
  int fd = -1;  // the lock file the run made, open while it is held
};

// True when writing to import_path means writing to a regular file: it is
// not empty and names no existing non-regular file.
bool ImportIsRegularFile(std::string_view import_path);

// Takes FBB's import lock for import_path; gives an IoCode: 32 when it could
// not be had in time. Without the import file's directory there is nothing
// to lock: that is no error here, and lock.held stays false.
int TakeImportLock(std::string_view import_path, ImportLock& lock);
void ReleaseImportLock(ImportLock& lock);

// Records in a held lock the import file's length before the message the
// run is about to write (see above); without a held lock it does nothing.
int RecordImportLength(ImportLock& lock, std::int64_t length);

// For a run that holds the run lock and is about to write to the import
// file: when FBB's import lock was left by a run of ours that no longer
// runs, mends the import file after that run and removes the lock, so that
// FBB's import goes on. Any other lock stays.
int ClearDeadImportLock(std::string_view import_path);

// What a lock file's text says: the process id (0 when there is none to
// read) and the recorded import length (-1 when none).
struct LockText {
  long pid = 0;
  std::int64_t import_length = -1;
};
LockText ParseLockText(std::string_view text);

}  // namespace msgsieve

#endif  // MSGSIEVE_HOST_RUN_LOCK_H_
