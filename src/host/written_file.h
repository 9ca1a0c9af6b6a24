// Is the import file that a report run wrote still the one FBB will read?
//
// FBB takes its import file only while the import lock is absent, but one
// import may have begun just before the report run made the lock: FBB has
// read the file and is about to delete it, or FBB's 300 s rule took the
// lock from a slow run and FBB read and deleted the file meanwhile. A
// report appended to that file is lost with it. So before the report run
// erases the held-mail log, it checks that the file it wrote is still the
// one the import path names (same device and inode), still linked, and
// still ends where the report ended (nothing cut off it, nothing written
// after it); otherwise the log is kept and reported again next time.
//
// Before that, right after it took the import lock, the run gives an import
// that may have begun just before the lock the time to end: while the
// import file exists, it waits up to kImportSettleMillis for FBB to delete
// it (then a new file is made) or for the time to pass (then no import was
// under way, or a slow one that reads on into the report). What stays open:
// an import that began before the lock, reached the end of the file before
// the report was written and deletes it only after both the wait and the
// check, more than kImportSettleMillis later, still loses the report.
#ifndef MSGSIEVE_HOST_WRITTEN_FILE_H_
#define MSGSIEVE_HOST_WRITTEN_FILE_H_

#include <sys/types.h>

#include <cstdint>

namespace msgsieve {

inline constexpr int kImportSettleMillis = 200;

// Waits, as above, while the regular file at path exists and is still the
// same file, at most kImportSettleMillis; no wait when there is none.
void LetImportSettle(const char* path);

struct WrittenFile {
  bool regular = false;  // only a regular file can be replaced or deleted
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t end = 0;  // its length once the run's writes were done
};

// Notes the file open for writing on fd, once every write is done.
WrittenFile NoteWrittenFile(int fd);

// True when the file noted, still open on fd, is still linked, still the
// file that path names and still as long as it was noted; always true for
// a file that is no regular file.
bool StillTheWrittenFile(const WrittenFile& file, int fd, const char* path);

}  // namespace msgsieve

#endif  // MSGSIEVE_HOST_WRITTEN_FILE_H_
