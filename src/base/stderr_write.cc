/*
 * Sends text to descriptor 2 by a method picked once, at the first write that goes out, from the
 * kind of file found there. WriteStandardError either collects text or hands it to WriteOut, which
 * loops over partial writes and calls WaitForRoom when the descriptor is full. The method, the
 * descriptor and the remaining wait time are shared by the whole process without a lock. Once the
 * method is kDropped, nothing sets it back.
 */
#include "base/stderr_write.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include "base/io_error.h"

namespace msgsieve {

namespace {

enum class Way { kUnprepared, kDirect, kSocket, kReopened, kPolled, kDropped };

Way way = Way::kUnprepared;
int out_fd = -1;
int millis_left = kStandardErrorWaitMillis;

void Prepare() {
  struct stat st;
  if (::fstat(2, &st) != 0) {
    way = Way::kDropped;
    return;
  }
  out_fd = 2;
  if (S_ISSOCK(st.st_mode)) {
    way = Way::kSocket;
  } else if (S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3) {
    way = Way::kDirect;  // /dev/null takes every write at once
  } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    const int fd = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      out_fd = fd;
      way = Way::kReopened;
    } else {
      way = S_ISFIFO(st.st_mode) ? Way::kPolled : Way::kDirect;
    }
  } else {
    // A regular file may meet the file-size limit: a write then fails.
    if (S_ISREG(st.st_mode)) IgnoreFileSizeSignal();
    way = Way::kDirect;
  }
}

long NowMillis() {
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits for room, out of what is left of the run's time; false when none
// came in time.
bool WaitForRoom() {
  while (millis_left > 0) {
    struct pollfd p = {out_fd, POLLOUT, 0};
    const long start = NowMillis();
    const int r = ::poll(&p, 1, millis_left);
    const long spent = NowMillis() - start;
    // Capped so that the rest stops at zero: with 400 left and 650 spent, 400 is taken off and the
    // loop ends.
    millis_left -= static_cast<int>(spent < millis_left ? spent : millis_left);
    // A pipe whose reader has gone can report POLLOUT together with POLLERR, so room alone is not
    // enough.
    if (r > 0) return (p.revents & POLLOUT) != 0 && (p.revents & (POLLERR | POLLHUP)) == 0;
    if (r == 0 || errno != EINTR) return false;
  }
  return false;
}

bool gathering = false;
char gathered[kStandardErrorGatherSize];
std::size_t gathered_size = 0;

void WriteOut(const char* text, std::size_t size);

void SendGathered() {
  const std::size_t n = gathered_size;
  gathered_size = 0;
  if (n > 0) WriteOut(gathered, n);
}

}  // namespace

void WriteStandardError(const char* text, std::size_t size) {
  if (gathering) {
    // With 4000 bytes gathered, a text of 200 exceeds the 96 left: the 4000 go out and the 200
    // start afresh. A text above 4096 fits not even then and is written directly, still in order.
    if (size > sizeof gathered - gathered_size) SendGathered();
    if (size <= sizeof gathered - gathered_size) {
      for (std::size_t i = 0; i < size; ++i) gathered[gathered_size + i] = text[i];
      gathered_size += size;
      return;
    }
  }
  WriteOut(text, size);
}

// Needs a later SendStandardError, or the last gathered bytes stay in memory.
void GatherStandardError() {
  gathering = true;
}

void SendStandardError() {
  gathering = false;
  SendGathered();
}

namespace {

void WriteOut(const char* text, std::size_t size) {
  if (way == Way::kUnprepared) Prepare();
  while (size > 0 && way != Way::kDropped) {
    ssize_t w;
    if (way == Way::kSocket) {
      // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that could end the
      // run.
      w = ::send(out_fd, text, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else if (way == Way::kPolled) {
      if (!WaitForRoom()) break;
      w = ::write(out_fd, text, size < PIPE_BUF ? size : PIPE_BUF);
    } else {
      w = ::write(out_fd, text, size);
    }
    if (w > 0) {
      text += w;
      size -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && way != Way::kDirect &&
        WaitForRoom()) {
      continue;
    }
    break;
  }
  // Bytes left over after any break make the drop final for later calls too.
  if (size > 0) way = Way::kDropped;
}

}  // namespace

bool StandardErrorDropped() {
  return way == Way::kDropped;
}

}  // namespace msgsieve
