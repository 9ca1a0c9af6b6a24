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
// A run of ours that writes to a regular import file also takes FBB's own
// import lock: the import path with its extension replaced by ".lck" (".lck"
// appended when the name has none), created exclusively before the import
// file is opened and removed after it is closed. FBB never makes this lock;
// it only stops importing while the lock exists, and other programs that
// write FBB's import file make it too. A report run waits for it up to 30 s;
// a filter run, which FBB waits for, up to 3 s, and then gives up its hold
// notices (run-time error 032; the hold stands). Every wait counts against
// its bound, whatever the lock is (a dangling symbolic link included).
//
// A lock of ours begins with the line "PID msgsieve": the run's process id
// and our marker. The run holds an flock on the lock file for the lock's
// whole life, made before the file gets its name (an unnamed file in the
// lock's directory, then linked to the name), so a lock of ours that can be
// flocked is dead at once, whatever process has its id now. A lock without
// our marker is another program's, and stale only when it is older than
// 300 s (as FBB does). The lock file is never opened through a symbolic
// link: a link at the lock's name is judged, by its own age, as another
// program's lock and removed (the link alone) when it is stale.
//
// Taking over a stale lock cannot remove a live one: the run that judges a
// lock holds the flock on it while it reads, mends and removes it, and
// checks that the path still names the file it judged; a run releasing its
// own lock removes it only while the path still names the file it made.
//
// After its first line the lock holds the journal of the message being
// written (base/whole_write.h): the import file's device and inode, its
// length before the message's first byte, the length the message ends at,
// and a copy of the message. A run that finds a dead lock of ours mends the
// import file from it before removing it: the file is cut back to the
// recorded length only when it is the same file and all that follows that
// length is a part of the copy, never the whole message and never anything
// another writer appended.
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

inline constexpr int kReportImportLockWaitSeconds = 30;
inline constexpr int kNoticeImportLockWaitSeconds = 3;
inline constexpr int kImportLockStaleSeconds = 300;

struct ImportLock {
  char path[kMaxPath] = {};
  bool held = false;
  int fd = -1;                  // the lock file the run made, flocked while it is held
  std::int64_t journal_at = 0;  // where in it the journal begins
};

// True when writing to import_path means writing to a regular file: it is
// not empty and names no existing non-regular file.
bool ImportIsRegularFile(std::string_view import_path);

// Takes FBB's import lock for import_path, waiting at most wait_seconds;
// gives an IoCode: 32 when it could not be had in time. Without the import
// file's directory there is nothing to lock: that is no error here, and
// lock.held stays false.
int TakeImportLock(std::string_view import_path, int wait_seconds, ImportLock& lock);
void ReleaseImportLock(ImportLock& lock);

// What the first line of a lock file says: whether it is ours (and then
// the process id that made it, and the line's length with its LF).
struct LockText {
  bool ours = false;
  long pid = 0;
  std::size_t line_size = 0;
};
LockText ParseLockText(std::string_view text);

}  // namespace msgsieve

#endif  // MSGSIEVE_HOST_RUN_LOCK_H_
