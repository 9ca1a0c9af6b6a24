#include "base/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "base/import_escape.h"
#include "base/io_error.h"
#include "base/stderr_write.h"

namespace msgsieve {

namespace {

constexpr std::size_t kAppendLookBack = 128;

// The whole-write buffer, lent to one writing channel at a time, for a
// whole text that outgrows the channel's own buffer (a large report, a
// notice with the copy of a large message). It is asked for on a huge page,
// where the system offers one: faulted in page by page, a report of 10,000
// rows took a quarter longer, and populating all of it at once cost more
// than the one fault of a huge page.
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
alignas(kHugePage) char whole_buffer[kWholeBufferSize];
TextFile* whole_owner = nullptr;
bool whole_buffer_ready = false;

void ReleaseWholeBuffer(TextFile& f) {
  if (whole_owner == &f) whole_owner = nullptr;
  f.whole = false;
  f.whole_buffer = nullptr;
  f.whole_start = -1;
}

void ResetChannel(TextFile& f) {
  ReleaseWholeBuffer(f);
  f.state = ChannelState::kClosed;
  f.fd = -1;
  f.owns_fd = false;
  f.device = false;
  f.appending = false;
  f.end_marks_cut = 0;
  f.pos = 0;
  f.len = 0;
  f.at_physical_end = false;
  f.line_len = 0;
  f.piece_fill = 0;
}

// Where the written bytes collect, and how many fit.
inline char* Out(TextFile& f) {
  return f.whole_buffer != nullptr ? f.whole_buffer : f.buffer;
}
inline std::size_t OutSize(const TextFile& f) {
  return f.whole_buffer != nullptr ? kWholeBufferSize : kChannelBufferSize;
}

// The file as the diagnostic line names it.
const char* PathOf(const TextFile& f) {
  if (f.standard) {
    if (f.state == ChannelState::kReading) return "the standard input";
    return f.fd == 2 ? "the standard error" : "the standard output";
  }
  return f.path[0] != '\0' ? f.path : "a path too long for this system";
}

int Failed(const TextFile& f, int code, IoVerb verb) {
  return NoteChannelFailure(f, code, verb);
}

int WriteFailed(const TextFile& f, int code) {
  return Failed(f, code, f.appending ? IoVerb::kAppend : IoVerb::kWrite);
}

int WriteAll(int fd, const char* p, std::size_t n) {
  // The standard error (a filter run's console) never holds the run and
  // never fails it: see base/stderr_write.h.
  if (fd == kStandardError) return WriteStandardError(p, n), kIoOk;
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return ErrnoToCode(errno, nullptr);
    }
    if (w == 0) return kDiskFull;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return kIoOk;
}

// Takes the length of the file before the first write of a whole text, so
// that a failure can cut it back; only for a regular file of the channel's
// own.
void MarkWholeStart(TextFile& f) {
  if (!f.whole || f.whole_start >= 0 || !f.owns_fd) return;
  struct stat st;
  if (::fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode)) f.whole_start = st.st_size;
}

// A write of a whole text failed: cut the file back to its length before
// the text, so that it never ends inside one.
void CutBackWhole(TextFile& f) {
  if (f.whole_start < 0) return;
  if (::ftruncate(f.fd, static_cast<off_t>(f.whole_start)) == 0) {
    ::lseek(f.fd, static_cast<off_t>(f.whole_start), SEEK_SET);
  }
}

// A whole text has filled the channel's buffer: it moves on into the
// whole-write buffer, unless another channel has that.
bool MoveToWholeBuffer(TextFile& f) {
  if (!f.whole || f.whole_buffer != nullptr || whole_owner != nullptr) return false;
  if (!whole_buffer_ready) {  // advice only: without it the pages come one by one
    ::madvise(whole_buffer, kWholeBufferSize, MADV_HUGEPAGE);
    whole_buffer_ready = true;
  }
  whole_owner = &f;
  f.whole_buffer = whole_buffer;
  std::memcpy(f.whole_buffer, f.buffer, f.len);
  return true;
}

int FlushBuffer(TextFile& f) {
  MarkWholeStart(f);
  int code = WriteAll(f.fd, Out(f), f.len);
  f.len = 0;
  if (code != kIoOk) {
    CutBackWhole(f);
    return WriteFailed(f, code);
  }
  return kIoOk;
}

// Passes bytes on to the file: at once on a device, else through the buffer.
int Emit(TextFile& f, const char* p, std::size_t n) {
  if (f.device) {
    int code = WriteAll(f.fd, p, n);
    return code == kIoOk ? code : WriteFailed(f, code);
  }
  while (n > 0) {
    std::size_t room = OutSize(f) - f.len;
    if (room == 0) {
      if (!MoveToWholeBuffer(f)) {
        if (int code = FlushBuffer(f)) return code;
      }
      room = OutSize(f) - f.len;
    }
    std::size_t take = n < room ? n : room;
    std::memcpy(Out(f) + f.len, p, take);
    f.len += take;
    p += take;
    n -= take;
  }
  return kIoOk;
}

// Escapes and emits the assembled import line. Mid-line (the assembly is
// full) the last two bytes stay behind, so that a command beginning before
// them is still seen whole with the bytes that follow.
constexpr std::size_t kImportLookAhead = 2;

int EmitImportLine(TextFile& f, bool line_end) {
  char escaped[2 * kImportLineSize];
  std::size_t count = line_end ? f.line_len : f.line_len - kImportLookAhead;
  std::size_t n =
      EscapeImportBytes(std::string_view(f.line, f.line_len), count, &f.piece_fill, escaped);
  std::memmove(f.line, f.line + count, f.line_len - count);
  f.line_len -= count;
  return Emit(f, escaped, n);
}

// Reads more of the file into the buffer after buffer[0, len).
int ReadMore(TextFile& f) {
  for (;;) {
    ssize_t r = ::read(f.fd, f.buffer + f.len, kChannelBufferSize - f.len);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Failed(f, ErrnoToCode(errno, nullptr), IoVerb::kRead);
    }
    if (r == 0) f.at_physical_end = true;
    f.len += static_cast<std::size_t>(r);
    return kIoOk;
  }
}

// Closes an open channel before it is opened again.
int CloseIfOpen(TextFile& f) {
  return f.state == ChannelState::kClosed ? kIoOk : Close(f);
}

// Opens the bound path with flags, without waiting (a FIFO without its
// other end would hold the run); gives the code of a failure, noted as verb.
int OpenPath(TextFile& f, int flags, IoVerb verb) {
  if (f.path_too_long) return Failed(f, ErrnoToCode(ENAMETOOLONG, nullptr), verb);
  for (;;) {
    int fd = ::open(f.path, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd >= 0) {
      f.fd = fd;
      f.owns_fd = true;
      return kIoOk;
    }
    if (errno != EINTR) return Failed(f, ErrnoToCode(errno, f.path), verb);
  }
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
  ResetChannel(f);
}

bool IsCharDevice(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

// Cuts the bytes 26 that end the file, looked for among its last 128
// bytes. A byte 26 that other bytes follow is no end-of-file mark: in FBB's
// import file it may belong to another writer's pending message, and what
// follows it is that message's rest.
int CutEndOfFileMark(int fd, std::size_t* cut) {
  *cut = 0;
  struct stat st;
  if (::fstat(fd, &st) != 0) return ErrnoToCode(errno, nullptr);
  off_t size = st.st_size;
  off_t start = size > static_cast<off_t>(kAppendLookBack) ? size - kAppendLookBack : 0;
  char tail[kAppendLookBack];
  std::size_t got = 0;
  while (got < static_cast<std::size_t>(size - start)) {
    ssize_t r = ::pread(fd, tail + got, static_cast<std::size_t>(size - start) - got,
                        start + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return ErrnoToCode(errno, nullptr);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  std::size_t keep = got;
  while (keep > 0 && tail[keep - 1] == kEndOfFileMark) --keep;
  *cut = got - keep;
  if (keep < got) {
    if (::ftruncate(fd, start + static_cast<off_t>(keep)) != 0) return ErrnoToCode(errno, nullptr);
  }
  return kIoOk;
}

}  // namespace

int RefillBuffer(TextFile& f) {
  f.pos = 0;
  f.len = 0;
  return f.at_physical_end ? kIoOk : ReadMore(f);
}

void Bind(TextFile& f, std::string_view name) {
  f.standard = name.empty();
  f.path_too_long = !NativePath(name, f.path, sizeof f.path);
  if (f.path_too_long) f.path[0] = '\0';
}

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
    if (::fstat(f.fd, &st) == 0 && !S_ISREG(st.st_mode)) {
      bool directory = S_ISDIR(st.st_mode);
      CloseOwnFd(f);
      if (directory) return Failed(f, ErrnoToCode(EISDIR, nullptr), IoVerb::kOpen);
      return NoteFailure(kAccessDenied, IoVerb::kOpen, PathOf(f), "not a regular file");
    }
  }
  f.state = ChannelState::kReading;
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
  f.device = IsCharDevice(f.fd);
  f.state = ChannelState::kWriting;
  return kIoOk;
}

int OpenAppend(TextFile& f) {
  if (int code = CloseIfOpen(f)) return code;
  if (f.standard) {
    f.fd = ConsoleFd();
    f.device = IsCharDevice(f.fd);
    f.state = ChannelState::kWriting;
    return kIoOk;
  }
  if (int code = OpenPath(f, O_RDWR, IoVerb::kAppend)) return code;
  SetWriteBlocking(f);
  f.appending = true;
  f.device = IsCharDevice(f.fd);
  if (!f.device) {
    int code = CutEndOfFileMark(f.fd, &f.end_marks_cut);
    if (code == kIoOk && ::lseek(f.fd, 0, SEEK_END) < 0) code = ErrnoToCode(errno, nullptr);
    // Writes go to the end even when another run appended meanwhile.
    int fl = ::fcntl(f.fd, F_GETFL);
    if (code == kIoOk && (fl < 0 || ::fcntl(f.fd, F_SETFL, fl | O_APPEND) < 0)) {
      code = ErrnoToCode(errno, nullptr);
    }
    if (code != kIoOk) {
      Failed(f, code, IoVerb::kAppend);
      CloseOwnFd(f);
      return code;
    }
  }
  f.state = ChannelState::kWriting;
  return kIoOk;
}

int Close(TextFile& f) {
  if (f.state == ChannelState::kClosed) return Failed(f, kNotOpen, IoVerb::kClose);
  int code = kIoOk;
  if (f.state == ChannelState::kWriting) {
    if (f.import_mode && f.line_len > 0) code = EmitImportLine(f, true);
    if (code == kIoOk) code = FlushBuffer(f);
  }
  if (f.owns_fd && ::close(f.fd) != 0 && code == kIoOk && errno != EINTR) {
    code = Failed(f, ErrnoToCode(errno, nullptr), IoVerb::kClose);
  }
  ResetChannel(f);
  return code;
}

int PeekBuffered(TextFile& f, std::string_view* window) {
  if (f.state != ChannelState::kReading) return Failed(f, kNotOpenForInput, IoVerb::kRead);
  if (int code = FillBuffer(f)) return code;
  *window = std::string_view(f.buffer + f.pos, f.len - f.pos);
  return kIoOk;
}

int PeekAtLeast(TextFile& f, std::size_t min_bytes, std::string_view* window) {
  if (f.state != ChannelState::kReading) return Failed(f, kNotOpenForInput, IoVerb::kRead);
  if (f.len - f.pos < min_bytes && !f.at_physical_end) {
    std::memmove(f.buffer, f.buffer + f.pos, f.len - f.pos);
    f.len -= f.pos;
    f.pos = 0;
    while (f.len < min_bytes && !f.at_physical_end) {
      if (int code = ReadMore(f)) return code;
    }
  }
  *window = std::string_view(f.buffer + f.pos, f.len - f.pos);
  return kIoOk;
}

int Write(TextFile& f, std::string_view text) {
  if (f.state != ChannelState::kWriting) return WriteFailed(f, kNotOpenForOutput);
  if (!f.import_mode) return Emit(f, text.data(), text.size());
  while (!text.empty()) {
    if (f.line_len == kImportLineSize) {
      if (int code = EmitImportLine(f, false)) return code;
    }
    std::size_t room = kImportLineSize - f.line_len;
    std::size_t take = text.size() < room ? text.size() : room;
    std::memcpy(f.line + f.line_len, text.data(), take);
    f.line_len += take;
    text.remove_prefix(take);
  }
  return kIoOk;
}

int WriteInt(TextFile& f, std::int64_t value) {
  return Write(f, FormatInt(value));
}

int WriteBool(TextFile& f, bool value) {
  return Write(f, value ? "TRUE" : "FALSE");
}

int EndLine(TextFile& f) {
  if (f.state != ChannelState::kWriting) return WriteFailed(f, kNotOpenForOutput);
  if (f.import_mode) {
    if (int code = EmitImportLine(f, true)) return code;
    f.piece_fill = 0;
  }
  return Emit(f, "\r\n", 2);
}

int WriteLine(TextFile& f, std::string_view text) {
  // A whole import line that fits is escaped straight into the buffer.
  if (f.import_mode && f.state == ChannelState::kWriting && !f.device && f.line_len == 0 &&
      text.size() <= kImportLineSize) {
    if (OutSize(f) - f.len < 2 * text.size() + 2 && !MoveToWholeBuffer(f)) {
      if (int code = FlushBuffer(f)) return code;
    }
    std::size_t fill = 0;
    char* out = Out(f);
    f.len += EscapeImportLine(text, &fill, out + f.len);
    out[f.len++] = '\r';
    out[f.len++] = '\n';
    f.piece_fill = 0;
    return kIoOk;
  }
  if (int code = Write(f, text)) return code;
  return EndLine(f);
}

void SetImportMode(TextFile& f, bool on) {
  f.import_mode = on;
  f.line_len = 0;
  f.piece_fill = 0;
}

void BeginWhole(TextFile& f) {
  if (f.state != ChannelState::kWriting || f.device || f.whole) return;
  f.whole = true;
  f.whole_start = -1;
}

int EndWhole(TextFile& f) {
  if (!f.whole) return kIoOk;
  int code = kIoOk;
  if (f.import_mode && f.line_len > 0) code = EmitImportLine(f, true);
  if (code == kIoOk) code = FlushBuffer(f);
  ReleaseWholeBuffer(f);
  return code;
}

int WrittenSize(TextFile& f, std::int64_t* size) {
  if (f.state != ChannelState::kWriting) return WriteFailed(f, kNotOpenForOutput);
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return Failed(f, ErrnoToCode(errno, nullptr), IoVerb::kSize);
  *size = static_cast<std::int64_t>(st.st_size);
  return kIoOk;
}

int NoteChannelFailure(const TextFile& f, int code, IoVerb verb) {
  return NoteFailure(code, verb, PathOf(f));
}

int OnlyEndMarks(TextFile& f, bool* only) {
  if (f.state != ChannelState::kReading) return Failed(f, kNotOpenForInput, IoVerb::kRead);
  for (;;) {
    if (int code = FillBuffer(f)) return code;
    if (f.pos == f.len) break;
    for (; f.pos < f.len; ++f.pos) {
      if (f.buffer[f.pos] != kEndOfFileMark) {
        *only = false;
        return kIoOk;
      }
    }
  }
  *only = true;
  return kIoOk;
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
    fd = ::open(p, O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) break;
    if (errno != EINTR) return NoteFailure(ErrnoToCode(errno, p), IoVerb::kSize, p);
  }
  struct stat st;
  int code = ::fstat(fd, &st) == 0 ? kIoOk : ErrnoToCode(errno, nullptr);
  if (code == kIoOk) *size = static_cast<std::int64_t>(st.st_size);
  if (::close(fd) != 0 && code == kIoOk && errno != EINTR) code = ErrnoToCode(errno, nullptr);
  return NoteFailure(code, IoVerb::kSize, p);
}

}  // namespace msgsieve
