#include "host/written_file.h"

#include <sys/stat.h>

namespace msgsieve {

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
  return open_st.st_nlink > 0 && named_st.st_dev == file.device && named_st.st_ino == file.inode &&
         static_cast<std::int64_t>(open_st.st_size) == file.end;
}

}  // namespace msgsieve
