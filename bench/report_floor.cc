// The file work of a report run, without the report: what reading the
// held-mail log and writing a report of its size into FBB's import file,
// journaled in the import lock, cost on their own.
//
//   report_floor LOG IMPORT LOCK BYTES
//
// Reads LOG in 64 KiB blocks; then appends BYTES bytes to IMPORT in pieces of
// 128 KiB (the whole-write buffer), each after its copy and an 86-byte
// record line went into LOCK, as the journal has them; closes both and
// removes LOCK. Exits with 0, or 2 when a file cannot be used.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

char block[64 * 1024];
char piece[128 * 1024];

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const long long bytes = std::atoll(argv[4]);
  int log = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (log < 0) return 2;
  while (::read(log, block, sizeof block) > 0) {
  }
  ::close(log);
  int import = ::open(argv[2], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  int lock = ::open(argv[3], O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (import < 0 || lock < 0) return 2;
  std::memset(piece, 'x', sizeof piece);
  constexpr long long kRecord = 86;
  for (long long done = 0; done < bytes;) {
    const long long n = bytes - done < static_cast<long long>(sizeof piece)
                            ? bytes - done
                            : static_cast<long long>(sizeof piece);
    if (::pwrite(lock, piece, n, kRecord + done) != n ||
        ::pwrite(lock, piece, kRecord, 0) != kRecord || ::write(import, piece, n) != n) {
      return 2;
    }
    done += n;
  }
  ::close(import);
  ::close(lock);
  ::unlink(argv[3]);
  return 0;
}
