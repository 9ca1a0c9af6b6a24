// Locks that keep overlapping runs from losing or mixing what they write.
//
// Our own runs exclude each other with an advisory lock (flock) on the FBB
// directory itself, so no file is added: a filter run holds it from its
// held-log append through its hold notices, a report run from reading the
// log to its re-creation. Where the directory cannot be opened the run goes
// on without it, and its file operations report what is wrong.
//
// A report run that writes to a regular import file also takes FBB's own
// import lock: the import path with its extension replaced by ".lck" (".lck"
// appended when the name has none), created exclusively before the import
// file is opened and removed after it is closed. A lock held by FBB is waited
// for up to 30 s; one older than 300 s is stale and removed, as FBB does.
#ifndef MSGSIEVE_CORE_RUN_LOCK_H_
#define MSGSIEVE_CORE_RUN_LOCK_H_

#include <cstddef>
#include <string_view>

#include "core/fbb_host.h"

namespace msgsieve {

// Gives the open directory to unlock later, or -1 when it was not locked.
int LockRuns();
void UnlockRuns(int fd);

inline constexpr int kImportLockWaitSeconds = 30;
inline constexpr int kImportLockStaleSeconds = 300;

struct ImportLock {
  char path[kMaxPath] = {};
  bool held = false;
};

// True when writing to import_path means writing to a regular file: it is
// not empty and names no existing non-regular file.
bool ImportIsRegularFile(std::string_view import_path);

// Takes FBB's import lock for import_path; gives an IoCode: 32 when it could
// not be had in time. Without the import file's directory there is nothing
// to lock: that is no error here, and lock.held stays false.
int TakeImportLock(std::string_view import_path, ImportLock& lock);
void ReleaseImportLock(ImportLock& lock);

}  // namespace msgsieve

#endif  // MSGSIEVE_CORE_RUN_LOCK_H_
