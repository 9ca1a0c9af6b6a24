/*
 * Finds whom a root run's new files should go to and passes a file over by its descriptor. When
 * the directory cannot be opened or examined, give stays false and GiveToFbbOwner leaves files as
 * they are.
 */
#include "host/fbb_owner.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/io_error.h"
#include "host/fbb_host.h"

namespace msgsieve {

FbbOwner FindFbbOwner() {
  FbbOwner owner;
  if (::geteuid() != 0) return owner;
  const int dir = ::open(FbbDirectory(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (dir < 0) return owner;
  struct stat st;
  // Either id is enough: a directory of user 0 and group 20 still sets give.
  if (::fstat(dir, &st) == 0 && (st.st_uid != 0 || st.st_gid != 0)) {
    owner.give = true;
    owner.uid = st.st_uid;
    owner.gid = st.st_gid;
  }
  ::close(dir);
  return owner;
}

int GiveToFbbOwner(const FbbOwner& owner, int fd) {
  if (!owner.give) return kIoOk;
  struct stat st;
  if (::fstat(fd, &st) != 0) return ErrnoToCode(errno, nullptr);
  if (!S_ISREG(st.st_mode)) return kIoOk;  // the console, a device: not ours to give
  if (::fchown(fd, owner.uid, owner.gid) != 0) return ErrnoToCode(errno, nullptr);
  return kIoOk;
}

}  // namespace msgsieve
