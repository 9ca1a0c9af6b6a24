/*
 * Tells by device, inode and length whether a path still names a file seen earlier, with the
 * lasting note taken from an open descriptor, so a replacement under the same name shows.
 */
#include "host/written_file.h"

#include <sys/stat.h>
#include <time.h>

namespace msgsieve {

void LetImportSettle(const char* path) {
  struct stat first;
  if (::stat(path, &first) != 0 || !S_ISREG(first.st_mode)) return;
  constexpr long kStepMillis = 2;
  // With 200 ms and 2 ms steps this makes at most 100 checks; a sleep cut short by a signal still
  // counts as a full step.
  for (long waited = 0; waited < kImportSettleMillis; waited += kStepMillis) {
    struct timespec step = {0, kStepMillis * 1000 * 1000};
    ::nanosleep(&step, nullptr);
    struct stat now;
    if (::stat(path, &now) != 0 || now.st_ino != first.st_ino || now.st_dev != first.st_dev) return;
  }
}

WrittenFile NoteWrittenFile(int fd) {
  WrittenFile file;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return file;
  file.regular = true;
  file.device = st.st_dev;
  file.inode = st.st_ino;
  file.end = static_cast<std::int64_t>(st.st_size);
  return file;
}

bool StillTheWrittenFile(const WrittenFile& file, int fd, const char* path) {
  if (!file.regular) return true;
  struct stat open_st;
  struct stat named_st;
  if (::fstat(fd, &open_st) != 0 || ::stat(path, &named_st) != 0) return false;
  // Links and length come from the descriptor, identity from the path.
  return open_st.st_nlink > 0 && named_st.st_dev == file.device && named_st.st_ino == file.inode &&
         static_cast<std::int64_t>(open_st.st_size) == file.end;
}

}  // namespace msgsieve
