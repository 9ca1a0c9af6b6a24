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
// The check closes the window only up to its own moment: FBB deleting the
// file after the check, at the end of an import that began before the lock,
// still loses the report.
#ifndef MSGSIEVE_HOST_WRITTEN_FILE_H_
#define MSGSIEVE_HOST_WRITTEN_FILE_H_

#include <sys/types.h>

#include <cstdint>

namespace msgsieve {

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
