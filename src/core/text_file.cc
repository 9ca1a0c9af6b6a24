/*
 * Moves text between callers and file descriptors through one fixed buffer per channel. A channel
 * is bound to a name, opened, used and closed; binding reports nothing, so a name that does not
 * fit shows up as an error at the open. While reading, the bytes from pos to len are unread; while
 * writing, the first len bytes wait to be written. In import mode, text is gathered in line and
 * escaped before it reaches that buffer. Results are codes with kIoOk as zero, which the "if (int
 * code = ...)" tests rely on.
 */
#include "core/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/import_escape.h"
#include "core/io_error.h"

namespace msgsieve {

namespace {

constexpr std::size_t kAppendLookBack = 128;

// Leaves the binding and import_mode alone, so the channel can be opened again as it was. It does
// not close fd: that must have happened before.
void ResetChannel(TextFile& f) {
  f.state = ChannelState::kClosed;
  f.fd = -1;
  f.owns_fd = false;
  f.device = false;
  f.pos = 0;
  f.len = 0;
  f.at_physical_end = false;
  f.line_len = 0;
  f.piece_fill = 0;
}

// A write may take fewer bytes than asked: if 4 of 10 go out, p moves on by 4 and the loop tries
// the other 6.
int WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return ErrnoToCode(errno, nullptr);
    }
    // No progress without an error would loop forever, so it counts as a full disk.
    if (w == 0) return kDiskFull;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return kIoOk;
}

int FlushBuffer(TextFile& f) {
  int code = WriteAll(f.fd, f.buffer, f.len);
  // Emptied even after a failed write: those bytes are dropped, and a later flush does not send
  // them again.
  f.len = 0;
  return code;
}

// Passes bytes on to the file: at once on a device, else through the buffer.
int Emit(TextFile& f, const char* p, std::size_t n) {
  if (f.device) return WriteAll(f.fd, p, n);
  while (n > 0) {
    // With 3 bytes of room and 10 to pass on, 3 are copied, the full buffer is flushed and the
    // other 7 start it anew. A buffer that is exactly full waits until more bytes come.
    std::size_t room = kChannelBufferSize - f.len;
    if (room == 0) {
      if (int code = FlushBuffer(f)) return code;
      room = kChannelBufferSize;
    }
    std::size_t take = n < room ? n : room;
    std::memcpy(f.buffer + f.len, p, take);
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
  // Mid-line the assembly must hold at least kImportLookAhead bytes, or this subtraction wraps.
  // Write meets that by calling only when the line is full.
  std::size_t count = line_end ? f.line_len : f.line_len - kImportLookAhead;
  // The escaper sees the whole assembly but converts just count bytes; piece_fill carries its
  // state from one part of a line to the next.
  std::size_t n =
      EscapeImportBytes(std::string_view(f.line, f.line_len), count, &f.piece_fill, escaped);
  std::memmove(f.line, f.line + count, f.line_len - count);
  f.line_len -= count;
  return Emit(f, escaped, n);
}

// Reads more of the file into the buffer after buffer[0, len).
int ReadMore(TextFile& f) {
  for (;;) {
    // Callers must leave room in the buffer: asking for 0 bytes would return 0, which is taken
    // below for the end of the file.
    ssize_t r = ::read(f.fd, f.buffer + f.len, kChannelBufferSize - f.len);
    if (r < 0) {
      if (errno == EINTR) continue;
      return ErrnoToCode(errno, nullptr);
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

// Opens the bound path with flags; gives the code of a failure.
int OpenPath(TextFile& f, int flags) {
  if (f.path_too_long) return ErrnoToCode(ENAMETOOLONG, nullptr);
  for (;;) {
    int fd = ::open(f.path, flags | O_CLOEXEC, 0666);
    if (fd >= 0) {
      f.fd = fd;
      f.owns_fd = true;
      return kIoOk;
    }
    if (errno != EINTR) return ErrnoToCode(errno, f.path);
  }
}

// For opens that fail halfway. A standard descriptor is not owned and stays open.
void CloseOwnFd(TextFile& f) {
  if (f.owns_fd) ::close(f.fd);
  ResetChannel(f);
}

bool IsCharDevice(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

// Cuts the first byte 26 among the last 128 bytes, and all after it.
int CutEndOfFileMark(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return ErrnoToCode(errno, nullptr);
  off_t size = st.st_size;
  // A file of 1000 bytes is searched from offset 872; a mark at tail[100] then cuts it to 972
  // bytes. An empty file gives an empty range and is left as it is.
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
    // The file became shorter after fstat; what was read is searched.
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  if (const void* mark = std::memchr(tail, kEndOfText, got)) {
    off_t cut = start + (static_cast<const char*>(mark) - tail);
    if (::ftruncate(fd, cut) != 0) return ErrnoToCode(errno, nullptr);
  }
  return kIoOk;
}

}  // namespace

// Drops whatever is still unread, so it is for a used-up buffer. Once the end was seen no further
// read is made, since a terminal would wait for input again.
int RefillBuffer(TextFile& f) {
  f.pos = 0;
  f.len = 0;
  return f.at_physical_end ? kIoOk : ReadMore(f);
}

// An empty name stands for standard input or the console, depending on which open follows.
void Bind(TextFile& f, std::string_view name) {
  f.standard = name.empty();
  f.path_too_long = !NativePath(name, f.path, sizeof f.path);
  if (f.path_too_long) f.path[0] = '\0';
}

// Unlike Bind, an empty name does not select a standard channel here.
void BindFbbFile(TextFile& f, std::string_view dos_name) {
  f.standard = false;
  f.path_too_long = !ResolveFbbFile(dos_name, f.path, sizeof f.path);
  if (f.path_too_long) f.path[0] = '\0';
}

int OpenRead(TextFile& f) {
  if (int code = CloseIfOpen(f)) return code;
  if (f.standard) {
    f.fd = 0;
  } else {
    if (int code = OpenPath(f, O_RDONLY)) return code;
    struct stat st;
    // Opening a directory for reading succeeds and just the later read would fail, so it is
    // refused here.
    if (::fstat(f.fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      CloseOwnFd(f);
      return ErrnoToCode(EISDIR, nullptr);
    }
  }
  f.state = ChannelState::kReading;
  return kIoOk;
}

int Create(TextFile& f) {
  if (int code = CloseIfOpen(f)) return code;
  if (f.standard) {
    f.fd = ConsoleFd();
  } else if (int code = OpenPath(f, O_WRONLY | O_CREAT | O_TRUNC)) {
    return code;
  }
  // On a character device Emit bypasses the buffer, so output appears at once.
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
  // Without O_CREAT a missing file is an error. Reading is needed as well, to look for the end
  // mark.
  if (int code = OpenPath(f, O_RDWR)) return code;
  f.device = IsCharDevice(f.fd);
  if (!f.device) {
    int code = CutEndOfFileMark(f.fd);
    if (code == kIoOk && ::lseek(f.fd, 0, SEEK_END) < 0) code = ErrnoToCode(errno, nullptr);
    // Writes go to the end even when another run appended meanwhile.
    int fl = ::fcntl(f.fd, F_GETFL);
    // F_SETFL replaces the status flags as a whole, so the present ones are fetched and kept.
    if (code == kIoOk && (fl < 0 || ::fcntl(f.fd, F_SETFL, fl | O_APPEND) < 0)) {
      code = ErrnoToCode(errno, nullptr);
    }
    if (code != kIoOk) {
      CloseOwnFd(f);
      return code;
    }
  }
  f.state = ChannelState::kWriting;
  return kIoOk;
}

// The first error is the one returned, but the descriptor is closed and the channel reset in any
// case.
int Close(TextFile& f) {
  if (f.state == ChannelState::kClosed) return kNotOpen;
  int code = kIoOk;
  if (f.state == ChannelState::kWriting) {
    // An unfinished import line goes out without a CR LF.
    if (f.import_mode && f.line_len > 0) code = EmitImportLine(f, true);
    if (code == kIoOk) code = FlushBuffer(f);
  }
  // EINTR is no failure here: Linux has released the descriptor by then, and a second close could
  // hit one opened since.
  if (f.owns_fd && ::close(f.fd) != 0 && code == kIoOk && errno != EINTR) {
    code = ErrnoToCode(errno, nullptr);
  }
  ResetChannel(f);
  return code;
}

// The window points into f.buffer and is valid until the buffer is next refilled or moved.
int PeekBuffered(TextFile& f, std::string_view* window) {
  if (f.state != ChannelState::kReading) return kNotOpenForInput;
  if (int code = FillBuffer(f)) return code;
  *window = std::string_view(f.buffer + f.pos, f.len - f.pos);
  return kIoOk;
}

// The window may be shorter than min_bytes at the end of the file. min_bytes must not exceed
// kChannelBufferSize, as a full buffer cannot take more.
int PeekAtLeast(TextFile& f, std::size_t min_bytes, std::string_view* window) {
  if (f.state != ChannelState::kReading) return kNotOpenForInput;
  if (f.len - f.pos < min_bytes && !f.at_physical_end) {
    // Unread bytes move to the front so that the reads can append to them; the ranges may overlap.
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
  if (f.state != ChannelState::kWriting) return kNotOpenForOutput;
  if (!f.import_mode) return Emit(f, text.data(), text.size());
  while (!text.empty()) {
    // Tested before copying, so a line of exactly kImportLineSize bytes stays whole until EndLine.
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
  if (f.state != ChannelState::kWriting) return kNotOpenForOutput;
  if (f.import_mode) {
    if (int code = EmitImportLine(f, true)) return code;
    f.piece_fill = 0;
  }
  return Emit(f, "\r\n", 2);
}

// Text already gathered in line must go out first, and a device takes no buffering, so those cases
// go through Write and EndLine.
int WriteLine(TextFile& f, std::string_view text) {
  // A whole import line that fits is escaped straight into the buffer.
  if (f.import_mode && f.state == ChannelState::kWriting && !f.device && f.line_len == 0 &&
      text.size() <= kImportLineSize) {
    // Room for the worst case, every byte doubled plus CR LF: 202 bytes for a text of 100.
    if (kChannelBufferSize - f.len < 2 * text.size() + 2) {
      if (int code = FlushBuffer(f)) return code;
    }
    std::size_t fill = 0;
    f.len += EscapeImportLine(text, &fill, f.buffer + f.len);
    f.buffer[f.len++] = '\r';
    f.buffer[f.len++] = '\n';
    f.piece_fill = 0;
    return kIoOk;
  }
  if (int code = Write(f, text)) return code;
  return EndLine(f);
}

// Discards text gathered but not yet emitted, so switch between lines. The mode outlasts Close.
void SetImportMode(TextFile& f, bool on) {
  f.import_mode = on;
  f.line_len = 0;
  f.piece_fill = 0;
}

int EraseFile(TextFile& f) {
  if (f.path_too_long) return ErrnoToCode(ENAMETOOLONG, nullptr);
  if (::unlink(f.path) != 0) return ErrnoToCode(errno, f.path);
  return kIoOk;
}

int FileSize(std::string_view path, std::int64_t* size) {
  char p[kMaxPath];
  if (!NativePath(path, p, sizeof p)) return ErrnoToCode(ENAMETOOLONG, nullptr);
  int fd;
  for (;;) {
    // Opened for writing too, so a file that cannot be written gives an error instead of its size.
    fd = ::open(p, O_RDWR | O_CLOEXEC);
    if (fd >= 0) break;
    if (errno != EINTR) return ErrnoToCode(errno, p);
  }
  struct stat st;
  int code = ::fstat(fd, &st) == 0 ? kIoOk : ErrnoToCode(errno, nullptr);
  if (code == kIoOk) *size = static_cast<std::int64_t>(st.st_size);
  if (::close(fd) != 0 && code == kIoOk && errno != EINTR) code = ErrnoToCode(errno, nullptr);
  return code;
}

}  // namespace msgsieve
