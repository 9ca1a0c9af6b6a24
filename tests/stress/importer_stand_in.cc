// FBB's importer, played for the stress test: it takes the import file only
// while the import lock is absent, reads it whole, keeps a copy of what it
// read and deletes it, as FBB does; until told to stop and the file is gone.
// FBB runs its filter and waits for it before it goes on, so it never imports
// while a filter run of its own is going: with BUSY_FILE the stand-in takes
// an flock on that file for each look and import, and the test's filter runs
// hold it for their whole run.
//
//   importer_stand_in WORK_DIR IMPORT_NAME LOCK_NAME READS_DIR STOP_FILE [BUSY_FILE]
//
// The copies are READS_DIR/0, 1, 2, ... in the order read.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    std::fprintf(stderr, "usage: importer_stand_in WORK IMPORT LOCK READS STOP [BUSY]\n");
    return 2;
  }
  const int busy = argc == 7 ? ::open(argv[6], O_RDWR | O_CREAT | O_CLOEXEC, 0644) : -1;
  if (argc == 7 && busy < 0) return 2;
  if (::chdir(argv[1]) != 0) return 2;
  const char* import = argv[2];
  const char* lock = argv[3];
  const std::string reads = argv[4];
  const char* stop = argv[5];
  int n = 0;
  static char buffer[1 << 16];
  for (;;) {
    if (busy >= 0 && ::flock(busy, LOCK_EX) != 0) return 1;
    struct stat st;
    const bool stopping = ::stat(stop, &st) == 0;
    const bool pending = ::stat(import, &st) == 0;
    if (stopping && !pending) return 0;
    if (pending && ::access(lock, F_OK) != 0 && errno == ENOENT) {
      const int in = ::open(import, O_RDONLY);
      if (in >= 0) {
        const std::string copy = reads + "/" + std::to_string(n++);
        const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ssize_t r;
        while ((r = ::read(in, buffer, sizeof buffer)) > 0) {
          if (out >= 0 && ::write(out, buffer, static_cast<std::size_t>(r)) != r) return 1;
        }
        ::close(in);
        if (out >= 0) ::close(out);
        ::unlink(import);
      }
    }
    if (busy >= 0) ::flock(busy, LOCK_UN);
    struct timespec pause = {0, 500 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}
