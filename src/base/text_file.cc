// Text channels: their state, the read buffer and writing with the line
// rules. Opening and closing are in channel_open.cc, whole writes in
// whole_write.cc.
#include "base/text_file.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "base/channel_internal.h"
#include "base/import_escape.h"
#include "base/io_error.h"
#include "base/stderr_write.h"

namespace msgsieve {

namespace channel {

const char* PathOf(const TextFile& f) {
  if (f.standard) {
    if (f.state == ChannelState::kReading) return "the standard input";
    return f.fd == 2 ? "the standard error" : "the standard output";
  }
  return f.path[0] != '\0' ? f.path : "a path too long for this system";
}

int WriteAllAt(int fd, const char* p, std::size_t n, off_t at) {
  // The standard error (a filter run's console) never holds the run and
  // never fails it: see base/stderr_write.h.
  if (fd == kStandardError && at < 0) return WriteStandardError(p, n), kIoOk;
  while (n > 0) {
    const ssize_t w = at < 0 ? ::write(fd, p, n) : ::pwrite(fd, p, n, at);
    if (w < 0) {
      if (errno == EINTR) continue;
      return ErrnoToCode(errno, nullptr);
    }
    if (w == 0) return kDiskFull;
    p += w;
    n -= static_cast<std::size_t>(w);
    if (at >= 0) at += w;
  }
  return kIoOk;
}

void ResetChannel(TextFile& f) {
  ReleaseWholeBuffer(f);
  f.state = ChannelState::kClosed;
  f.fd = -1;
  f.owns_fd = false;
  f.device = false;
  f.appending = false;
  f.ends_inside_line = false;
  f.journal_fd = -1;
  f.journal_at = 0;
  f.journal_path = nullptr;
  f.identity_known = false;
  f.known_size = -1;
  f.end_marks_cut = 0;
  f.pos = 0;
  f.len = 0;
  f.at_physical_end = false;
  f.regular = false;
  f.size_at_open = 0;
  f.buffer_from_start = false;
  f.line_len = 0;
  f.piece_fill = 0;
}

}  // namespace channel

namespace {

using channel::Failed;
using channel::Out;
using channel::OutSize;
using channel::WriteFailed;

// Passes bytes on to the file: at once on a device, else through the buffer.
int Emit(TextFile& f, const char* p, std::size_t n) {
  f.ends_inside_line = false;
  if (f.device) {
    int code = channel::WriteAll(f.fd, p, n);
    return code == kIoOk ? code : WriteFailed(f, code);
  }
  while (n > 0) {
    std::size_t room = OutSize(f) - f.len;
    if (room == 0) {
      if (!channel::MoveToWholeBuffer(f)) {
        if (int code = channel::FlushBuffer(f, false)) return code;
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

// Reads more of the file into the buffer after buffer[0, len).
int ReadMore(TextFile& f) {
  for (;;) {
    const std::size_t room = kChannelBufferSize - f.len;
    ssize_t r = ::read(f.fd, f.buffer + f.len, room);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Failed(f, ErrnoToCode(errno, nullptr), IoVerb::kRead);
    }
    // A regular file that gives fewer bytes than asked for has given all it
    // holds: the read that would give none is not made.
    if (r == 0 || (f.regular && static_cast<std::size_t>(r) < room)) f.at_physical_end = true;
    f.len += static_cast<std::size_t>(r);
    return kIoOk;
  }
}

// Mid-line (the assembly is full) the last two bytes of an import line stay
// behind, so that a command beginning before them is still seen whole with
// the bytes that follow.
constexpr std::size_t kImportLookAhead = 2;

}  // namespace

int channel::EmitImportLine(TextFile& f, bool line_end) {
  char escaped[2 * kImportLineSize];
  std::size_t count = line_end ? f.line_len : f.line_len - kImportLookAhead;
  std::size_t n =
      EscapeImportBytes(std::string_view(f.line, f.line_len), count, &f.piece_fill, escaped);
  std::memmove(f.line, f.line + count, f.line_len - count);
  f.line_len -= count;
  return Emit(f, escaped, n);
}

int RefillBuffer(TextFile& f) {
  if (f.len > 0) f.buffer_from_start = false;
  f.pos = 0;
  f.len = 0;
  return f.at_physical_end ? kIoOk : ReadMore(f);
}

void Bind(TextFile& f, std::string_view name) {
  f.standard = name.empty();
  f.path_too_long = !NativePath(name, f.path, sizeof f.path);
  if (f.path_too_long) f.path[0] = '\0';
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
    if (f.pos > 0) f.buffer_from_start = false;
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
      if (int code = channel::EmitImportLine(f, false)) return code;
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
    if (int code = channel::EmitImportLine(f, true)) return code;
    f.piece_fill = 0;
  }
  return Emit(f, "\r\n", 2);
}

int WriteLine(TextFile& f, std::string_view text) {
  // A whole import line that fits is escaped straight into the buffer.
  if (f.import_mode && f.state == ChannelState::kWriting && !f.device && f.line_len == 0 &&
      text.size() <= kImportLineSize) {
    if (OutSize(f) - f.len < 2 * text.size() + 2 && !channel::MoveToWholeBuffer(f)) {
      if (int code = channel::FlushBuffer(f, false)) return code;
    }
    std::size_t fill = 0;
    char* out = Out(f);
    f.len += EscapeImportLine(text, &fill, out + f.len);
    out[f.len++] = '\r';
    out[f.len++] = '\n';
    f.piece_fill = 0;
    f.ends_inside_line = false;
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

int NoteChannelFailure(const TextFile& f, int code, IoVerb verb) {
  return NoteFailure(code, verb, channel::PathOf(f));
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

}  // namespace msgsieve
