// Text channels: opening and closing, and the files behind them (erasing,
// their size).
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/channel_internal.h"
#include "base/io_error.h"
#include "base/text_file.h"

namespace msgsieve {

namespace {

using channel::Failed;
using channel::PathOf;

constexpr std::size_t kAppendLookBack = 128;

// Closes an open channel before it is opened again.
int CloseIfOpen(TextFile& f) {
  return f.state == ChannelState::kClosed ? kIoOk : Close(f);
}

// A run as root opens no file for writing through a symbolic link that root
// does not own: FBB's user, who may write FBB's directories, could point
// such a link at any file of root's. A link of root's own is followed.
int NoFollowForRoot(int flags) {
  static const bool root = ::geteuid() == 0;
  return root && (flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0 ? O_NOFOLLOW : 0;
}

bool IsRootsLink(const char* path) {
  struct stat st;
  return ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid == 0;
}

// Opens path with flags, without waiting (a FIFO without its other end
// would hold the run), going on after a signal; -1 with errno on failure.
int OpenNonBlocking(const char* path, int flags) {
  int no_follow = NoFollowForRoot(flags);
  for (;;) {
    const int fd = ::open(path, flags | no_follow | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd >= 0) return fd;
    if (errno == ELOOP && no_follow != 0 && IsRootsLink(path)) {
      no_follow = 0;
    } else if (errno != EINTR) {
      return -1;
    }
  }
}

// Opens the bound path with flags when it names a regular file, which *st
// then describes; false, with the channel untouched, otherwise.
bool OpenRegularFile(TextFile& f, int flags, struct stat* st) {
  const int fd = OpenNonBlocking(f.path, flags);
  if (fd < 0) return false;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(fd);
    return false;
  }
  f.fd = fd;
  f.owns_fd = true;
  return true;
}

// Opens the bound path with flags; gives the code of a failure, noted as
// verb.
int OpenPath(TextFile& f, int flags, IoVerb verb) {
  if (f.path_too_long) return Failed(f, ErrnoToCode(ENAMETOOLONG, nullptr), verb);
  if ((flags & O_ACCMODE) != O_RDONLY) IgnoreFileSizeSignal();
  const int fd = OpenNonBlocking(f.path, flags);
  if (fd < 0) return Failed(f, ErrnoToCode(errno, f.path), verb);
  f.fd = fd;
  f.owns_fd = true;
  return kIoOk;
}

// After a non-blocking open for writing: a character device (the console,
// /dev/null) is written as before, blocking; a FIFO or a socket stays non-
// blocking, so that a write that cannot go on fails at once.
void SetWriteBlocking(TextFile& f) {
  struct stat st;
  if (::fstat(f.fd, &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return;
  int fl = ::fcntl(f.fd, F_GETFL);
  if (fl >= 0) ::fcntl(f.fd, F_SETFL, fl & ~O_NONBLOCK);
}

void CloseOwnFd(TextFile& f) {
  if (f.owns_fd) ::close(f.fd);
  channel::ResetChannel(f);
}

bool IsCharDevice(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

// Whether the channel passes its bytes on at every Write and EndLine: on a
// character device, but not on the standard error (a filter run's console),
// where what a channel writes goes out at Close in one write that never
// holds the run (base/stderr_write.h); its bytes stay what they are.
bool IsPassedOn(int fd) {
  return fd != kStandardError && IsCharDevice(fd);
}

// The last bytes of a file of size bytes, at most kAppendLookBack, into
// tail: *start is where they begin, *got how many were read.
int ReadTail(int fd, off_t size, char* tail, off_t* start, std::size_t* got) {
  *start = size > static_cast<off_t>(kAppendLookBack) ? size - kAppendLookBack : 0;
  *got = 0;
  while (*got < static_cast<std::size_t>(size - *start)) {
    ssize_t r = ::pread(fd, tail + *got, static_cast<std::size_t>(size - *start) - *got,
                        *start + static_cast<off_t>(*got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return ErrnoToCode(errno, nullptr);
    }
    if (r == 0) break;
    *got += static_cast<std::size_t>(r);
  }
  return kIoOk;
}

// Cuts the marks among a tail that ReadTail gave (see CutEndOfFileMark).
int CutTail(int fd, const char* tail, off_t start, std::size_t got, bool* inside_line,
            std::size_t* cut) {
  std::size_t keep = got;
  while (keep > 0 && tail[keep - 1] == kEndOfFileMark) --keep;
  *cut = got - keep;
  if (keep < got) {
    if (::ftruncate(fd, start + static_cast<off_t>(keep)) != 0) return ErrnoToCode(errno, nullptr);
  }
  // All of a short file was looked at; of a longer one, a look-back of only
  // marks leaves the byte before them unseen: read it.
  char last = '\n';
  if (keep > 0) {
    last = tail[keep - 1];
  } else if (start > 0 && ::pread(fd, &last, 1, start - 1) != 1) {
    return ErrnoToCode(errno != 0 ? errno : EIO, nullptr);
  }
  *inside_line = last != '\n';
  return kIoOk;
}

// Cuts the bytes 26 that end the file, looked for among its last 128
// bytes. A byte 26 that other bytes follow is no end-of-file mark: in FBB's
// import file it may belong to another writer's pending message, and what
// follows it is that message's rest. *inside_line tells whether the file
// then ends in a byte other than LF, *cut how many marks were cut.
int CutEndOfFileMark(int fd, off_t size, bool* inside_line, std::size_t* cut) {
  *cut = 0;
  char tail[kAppendLookBack];
  off_t start = 0;
  std::size_t got = 0;
  if (size > 0) {
    if (int code = ReadTail(fd, size, tail, &start, &got)) return code;
  }
  return CutTail(fd, tail, start, got, inside_line, cut);
}

// A channel opened for appending on the console, or on a file opened as fd
// (its end-of-file mark cut, writes going to its end). The file was opened
// with O_APPEND: writes go to the end even when another
// run appended meanwhile. A regular file needs no more than the look at its
// end (O_NONBLOCK means nothing there).
int StartAppending(TextFile& f, IoVerb verb) {
  struct stat st;
  if (::fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode)) {
    bool inside_line = false;
    if (int code = CutEndOfFileMark(f.fd, st.st_size, &inside_line, &f.end_marks_cut)) {
      Failed(f, code, verb);
      CloseOwnFd(f);
      return code;
    }
    f.ends_inside_line = inside_line;
    f.state = ChannelState::kWriting;
    return kIoOk;
  }
  SetWriteBlocking(f);
  f.device = IsCharDevice(f.fd);
  if (!f.device) {
    bool inside_line = false;
    int code = kIoOk;
    if (::fstat(f.fd, &st) != 0) code = ErrnoToCode(errno, nullptr);
    if (code == kIoOk) code = CutEndOfFileMark(f.fd, st.st_size, &inside_line, &f.end_marks_cut);
    if (code == kIoOk && ::lseek(f.fd, 0, SEEK_END) < 0) code = ErrnoToCode(errno, nullptr);
    int fl = ::fcntl(f.fd, F_GETFL);
    if (code == kIoOk && (fl < 0 || ::fcntl(f.fd, F_SETFL, fl | O_APPEND) < 0)) {
      code = ErrnoToCode(errno, nullptr);
    }
    if (code != kIoOk) {
      Failed(f, code, verb);
      CloseOwnFd(f);
      return code;
    }
    f.ends_inside_line = inside_line;
  }
  f.state = ChannelState::kWriting;
  return kIoOk;
}

}  // namespace

int OpenRead(TextFile& f) {
  if (int code = CloseIfOpen(f)) return code;
  if (f.standard) {
    f.fd = 0;
  } else {
    if (int code = OpenPath(f, O_RDONLY, IoVerb::kOpen)) {
      // A socket cannot be opened at all: it is no file to read either.
      struct stat st;
      if (code == ENXIO && ::stat(f.path, &st) == 0 && !S_ISREG(st.st_mode)) {
        return NoteFailure(kAccessDenied, IoVerb::kOpen, PathOf(f), "not a regular file");
      }
      return code;
    }
    // Only a regular file has an end to read to: a FIFO may never give one,
    // /dev/zero never does.
    struct stat st;
    const bool known = ::fstat(f.fd, &st) == 0;
    if (known && !S_ISREG(st.st_mode)) {
      bool directory = S_ISDIR(st.st_mode);
      CloseOwnFd(f);
      if (directory) return Failed(f, ErrnoToCode(EISDIR, nullptr), IoVerb::kOpen);
      return NoteFailure(kAccessDenied, IoVerb::kOpen, PathOf(f), "not a regular file");
    }
    f.regular = known;
    f.size_at_open = known ? static_cast<std::int64_t>(st.st_size) : 0;
    f.buffer_from_start = known;
  }
  f.state = ChannelState::kReading;
  return kIoOk;
}

bool OpenReadIfRegular(TextFile& f) {
  if (CloseIfOpen(f) != kIoOk || f.standard || f.path_too_long) return false;
  struct stat st;
  if (!OpenRegularFile(f, O_RDONLY, &st)) return false;
  f.regular = true;
  f.size_at_open = static_cast<std::int64_t>(st.st_size);
  f.buffer_from_start = true;
  f.state = ChannelState::kReading;
  return true;
}

int RewindRead(TextFile& f) {
  if (f.state != ChannelState::kReading || !f.regular) return OpenRead(f);
  if (!f.buffer_from_start) {
    if (::lseek(f.fd, 0, SEEK_SET) != 0)
      return Failed(f, ErrnoToCode(errno, nullptr), IoVerb::kRead);
    f.len = 0;
    f.at_physical_end = false;
    f.buffer_from_start = true;
  }
  f.pos = 0;
  return kIoOk;
}

int Create(TextFile& f) {
  if (int code = CloseIfOpen(f)) return code;
  if (f.standard) {
    f.fd = ConsoleFd();
  } else if (int code = OpenPath(f, O_WRONLY | O_CREAT | O_TRUNC, IoVerb::kCreate)) {
    return code;
  } else {
    SetWriteBlocking(f);
  }
  f.device = IsPassedOn(f.fd);
  f.state = ChannelState::kWriting;
  return kIoOk;
}

int OpenAppend(TextFile& f) {
  if (int code = CloseIfOpen(f)) return code;
  if (f.standard) {
    f.fd = ConsoleFd();
    f.device = IsPassedOn(f.fd);
    f.state = ChannelState::kWriting;
    return kIoOk;
  }
  if (int code = OpenPath(f, O_RDWR | O_APPEND, IoVerb::kAppend)) return code;
  f.appending = true;
  return StartAppending(f, IoVerb::kAppend);
}

int OpenAppendIfRegular(TextFile& f, bool* opened, bool* holds_nothing) {
  *opened = false;
  if (holds_nothing != nullptr) *holds_nothing = false;
  if (int code = CloseIfOpen(f)) return code;
  if (f.standard || f.path_too_long) return kIoOk;
  IgnoreFileSizeSignal();
  struct stat st;
  if (!OpenRegularFile(f, O_RDWR | O_APPEND, &st)) return kIoOk;
  const int fd = f.fd;
  char tail[kAppendLookBack];
  off_t start = 0;
  std::size_t got = 0;
  if (st.st_size > 0) {
    if (int code = ReadTail(fd, st.st_size, tail, &start, &got)) {
      Failed(f, code, IoVerb::kAppend);
      CloseOwnFd(f);
      return code;
    }
  }
  f.identity_known = true;
  f.file_device = static_cast<std::uint64_t>(st.st_dev);
  f.file_inode = static_cast<std::uint64_t>(st.st_ino);
  std::size_t marks = 0;
  while (marks < got && tail[got - 1 - marks] == kEndOfFileMark) ++marks;
  if (holds_nothing != nullptr && marks == got) {
    if (start > 0) {  // more marks than the look-back: not told here
      CloseOwnFd(f);
      return kIoOk;
    }
    // Nothing but marks (or nothing at all): emptied, as a new file.
    if (got > 0 && ::ftruncate(fd, 0) != 0) {
      const int code = Failed(f, ErrnoToCode(errno, nullptr), IoVerb::kCreate);
      CloseOwnFd(f);
      return code;
    }
    *holds_nothing = true;
    f.known_size = 0;
    f.state = ChannelState::kWriting;
    *opened = true;
    return kIoOk;
  }
  f.appending = true;
  bool inside_line = false;
  if (int code = CutTail(fd, tail, start, got, &inside_line, &f.end_marks_cut)) {
    Failed(f, code, IoVerb::kAppend);
    CloseOwnFd(f);
    return code;
  }
  // The file now ends where the look-back ended, less the marks cut.
  f.known_size =
      static_cast<std::int64_t>(start) + static_cast<std::int64_t>(got - f.end_marks_cut);
  f.ends_inside_line = inside_line;
  f.state = ChannelState::kWriting;
  *opened = true;
  return kIoOk;
}

int CreateForAppend(TextFile& f) {
  if (int code = CloseIfOpen(f)) return code;
  if (f.standard) return Create(f);
  // Opened for reading too, to look at the end of a file that another
  // writer made meanwhile; a FIFO is opened for writing alone, so that one
  // without a reader fails as before instead of waiting.
  if (int code = OpenPath(f, O_RDWR | O_CREAT | O_APPEND, IoVerb::kCreate)) {
    if (code != kAccessDenied) return code;
    // A file that can be written but not read still takes the text, from
    // its end.
    if (OpenPath(f, O_WRONLY | O_CREAT | O_APPEND, IoVerb::kCreate) != kIoOk) return code;
    SetWriteBlocking(f);
    f.device = IsCharDevice(f.fd);
    f.state = ChannelState::kWriting;
    return kIoOk;
  }
  struct stat st;
  if (::fstat(f.fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
    CloseOwnFd(f);
    if (int code = OpenPath(f, O_WRONLY, IoVerb::kCreate)) return code;
  }
  return StartAppending(f, IoVerb::kCreate);
}

int Close(TextFile& f) {
  if (f.state == ChannelState::kClosed) return Failed(f, kNotOpen, IoVerb::kClose);
  int code = kIoOk;
  if (f.state == ChannelState::kWriting) {
    if (f.import_mode && f.line_len > 0) code = channel::EmitImportLine(f, true);
    if (code == kIoOk) code = channel::FlushBuffer(f, true);
  }
  if (f.owns_fd && ::close(f.fd) != 0 && code == kIoOk && errno != EINTR) {
    code = Failed(f, ErrnoToCode(errno, nullptr), IoVerb::kClose);
  }
  channel::ResetChannel(f);
  return code;
}

int EraseFile(TextFile& f) {
  if (f.path_too_long) return Failed(f, ErrnoToCode(ENAMETOOLONG, nullptr), IoVerb::kErase);
  if (::unlink(f.path) != 0) return Failed(f, ErrnoToCode(errno, f.path), IoVerb::kErase);
  return kIoOk;
}

int FileSize(std::string_view path, std::int64_t* size) {
  char p[kMaxPath];
  if (!NativePath(path, p, sizeof p)) return ErrnoToCode(ENAMETOOLONG, nullptr);
  int fd;
  for (;;) {
    fd = ::open(p, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) break;
    if (errno != EINTR) return NoteFailure(ErrnoToCode(errno, p), IoVerb::kSize, p);
  }
  struct stat st;
  int code = ::fstat(fd, &st) == 0 ? kIoOk : ErrnoToCode(errno, nullptr);
  // A directory opens for reading, but it is no message.
  if (code == kIoOk && S_ISDIR(st.st_mode)) code = ErrnoToCode(EISDIR, nullptr);
  if (code == kIoOk) *size = static_cast<std::int64_t>(st.st_size);
  if (::close(fd) != 0 && code == kIoOk && errno != EINTR) code = ErrnoToCode(errno, nullptr);
  return NoteFailure(code, IoVerb::kSize, p);
}

}  // namespace msgsieve
