#include "base/line_scan.h"

#include <string.h>

#include <algorithm>
#include <cstring>

#include "base/byte_vectors.h"
#include "base/dos_files.h"
#include "base/io_error.h"
#include "base/text_file.h"

namespace msgsieve {

namespace {

// Index of the first CR or 26 in p[0, n), or n.
inline std::size_t LineStop(const char* p, std::size_t n) {
  const void* cr = std::memchr(p, '\r', n);
  std::size_t limit = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : n;
  const void* z = std::memchr(p, kEndOfFileMark, limit);
  return z ? static_cast<std::size_t>(static_cast<const char*>(z) - p) : limit;
}

#if MSGSIEVE_BYTE_VECTORS

// The same for the short lines of a message or a log, where the two library
// searches cost more than the line: 16 bytes at a time, both bytes at once,
// for the first kShortLine bytes; the library searches go on from there.
constexpr std::size_t kShortLine = 128;

inline std::size_t ShortLineStop(const char* p, std::size_t n) {
  const Bytes cr = SplatBytes('\r');
  const Bytes eof = SplatBytes(kEndOfFileMark);
  const std::size_t blocks_end = n < kShortLine ? n : kShortLine;
  std::size_t i = 0;
  for (; i + 16 <= blocks_end; i += 16) {
    Bytes v = LoadBytes(p + i);
    // All ones in the lanes that hold a CR or a 26; lane k is byte k.
    Words stops = (Words)((Bytes)(v == cr) | (Bytes)(v == eof));
    if (stops[0] != 0) return i + static_cast<std::size_t>(__builtin_ctzll(stops[0])) / 8;
    if (stops[1] != 0) return i + 8 + static_cast<std::size_t>(__builtin_ctzll(stops[1])) / 8;
  }
  if (n - i >= 16) return i + LineStop(p + i, n - i);
  for (; i < n; ++i) {
    if (p[i] == '\r' || p[i] == kEndOfFileMark) return i;
  }
  return n;
}

// A line that ends with a CR within the next 16 bytes, into a target of 16
// or more: one block compare and one fixed-size move. Gives false, having
// done nothing, for any other line.
inline bool ReadBlockLine(TextFile& f, char* target, std::size_t cap, unsigned char* length) {
  if (cap < 16 || f.len - f.pos < 17) return false;
  const char* p = f.buffer + f.pos;
  const Bytes cr = SplatBytes('\r');
  const Bytes eof = SplatBytes(kEndOfFileMark);
  Bytes v = LoadBytes(p);
  Words stops = (Words)((Bytes)(v == cr) | (Bytes)(v == eof));
  std::size_t stop;
  if (stops[0] != 0) {
    stop = static_cast<std::size_t>(__builtin_ctzll(stops[0])) / 8;
  } else if (stops[1] != 0) {
    stop = 8 + static_cast<std::size_t>(__builtin_ctzll(stops[1])) / 8;
  } else {
    return false;
  }
  if (p[stop] != '\r') return false;
  if (stop > 0) std::memcpy(target, p, 16);  // the bytes past the length do not count
  f.pos += stop + (p[stop + 1] == '\n' ? 2 : 1);
  *length = static_cast<unsigned char>(stop);
  return true;
}

// Number of CRs in p[0, n), 16 bytes at a time.
inline std::size_t CountCarriageReturns(const char* p, std::size_t n) {
  const Bytes cr = SplatBytes('\r');
  std::size_t count = 0, i = 0;
  while (n - i >= 16) {
    Bytes acc = {};
    // A lane counts at most 255 before it is added up.
    std::size_t end = i + 16 * 255 < n ? i + 16 * 255 : n - (n - i) % 16;
    for (; i < end; i += 16) {
      Bytes v = LoadBytes(p + i);
      acc -= (Bytes)(v == cr);
    }
    for (int k = 0; k < 16; ++k) count += acc[k];
  }
  return count + static_cast<std::size_t>(std::count(p + i, p + n, '\r'));
}

#else

inline std::size_t ShortLineStop(const char* p, std::size_t n) {
  return LineStop(p, n);
}

inline bool ReadBlockLine(TextFile&, char*, std::size_t, unsigned char*) {
  return false;
}

inline std::size_t CountCarriageReturns(const char* p, std::size_t n) {
  return static_cast<std::size_t>(std::count(p, p + n, '\r'));
}

#endif

// Moves past the rest of the line: up to and including the next CR, and an
// LF right after it; stops before a 26 and at the physical end.
int SkipLineEnd(TextFile& f) {
  for (;;) {
    if (int code = FillBuffer(f)) return code;
    if (f.pos == f.len) return kIoOk;
    const char* p = f.buffer + f.pos;
    std::size_t avail = f.len - f.pos;
    std::size_t stop = LineStop(p, avail);
    f.pos += stop;
    if (stop == avail) continue;
    if (p[stop] == kEndOfFileMark) return kIoOk;
    ++f.pos;  // the CR
    if (int code = FillBuffer(f)) return code;
    if (f.pos < f.len && f.buffer[f.pos] == '\n') ++f.pos;
    return kIoOk;
  }
}

// ReadLineRaw for any line, also one that goes on after the buffered bytes
// or ends at a 26 or at the physical end.
__attribute__((noinline)) int ReadLineAcrossBuffers(TextFile& f, char* target, std::size_t cap,
                                                    unsigned char* length) {
  std::size_t taken = 0;
  while (taken < cap) {
    if (int code = FillBuffer(f)) return code;
    if (f.pos == f.len) break;  // physical end
    const char* p = f.buffer + f.pos;
    std::size_t avail = f.len - f.pos;
    std::size_t want = avail < cap - taken ? avail : cap - taken;
    std::size_t n = LineStop(p, want);
    std::memcpy(target + taken, p, n);
    taken += n;
    f.pos += n;
    if (n < want) break;  // at a CR or a 26
  }
  *length = static_cast<unsigned char>(taken);
  return SkipLineEnd(f);
}
// A read on a channel that is not open for reading, noted for the
// diagnostic line.
int NotReading(const TextFile& f) {
  return NoteChannelFailure(f, kNotOpenForInput, IoVerb::kRead);
}

}  // namespace

int ReadLineRaw(TextFile& f, char* target, std::size_t cap, unsigned char* length) {
  if (f.state != ChannelState::kReading) return NotReading(f);
  if (ReadBlockLine(f, target, cap, length)) return kIoOk;
  if (f.pos < f.len) {
    // The usual line lies whole in the buffer, with the byte after its CR.
    const char* p = f.buffer + f.pos;
    std::size_t avail = f.len - f.pos;
    std::size_t want = avail < cap ? avail : cap;
    std::size_t stop = ShortLineStop(p, want);
    if (stop < want && p[stop] == '\r' && stop + 2 <= avail) {
      std::memcpy(target, p, stop);
      f.pos += stop + (p[stop + 1] == '\n' ? 2 : 1);
      *length = static_cast<unsigned char>(stop);
      return kIoOk;
    }
    if (stop == cap) {  // longer than the target: cut, the rest skipped
      std::memcpy(target, p, cap);
      f.pos += cap;
      *length = static_cast<unsigned char>(cap);
      return SkipLineEnd(f);
    }
  }
  return ReadLineAcrossBuffers(f, target, cap, length);
}

int CountLines(TextFile& f, std::int64_t* lines) {
  if (f.state != ChannelState::kReading) return NotReading(f);
  std::int64_t n = 0;
  bool partial = false;   // bytes of a line not yet ended by a CR
  bool after_cr = false;  // the window before ended with a CR
  for (;;) {
    if (int code = FillBuffer(f)) return code;
    if (f.pos == f.len) break;
    const char* p = f.buffer + f.pos;
    const std::size_t avail = f.len - f.pos;
    const void* eof = std::memchr(p, kEndOfFileMark, avail);
    const std::size_t limit =
        eof ? static_cast<std::size_t>(static_cast<const char*>(eof) - p) : avail;
    // Only the CRs end lines; what follows the last one decides whether one
    // more, unended line is there.
    n += static_cast<std::int64_t>(CountCarriageReturns(p, limit));
    const void* last_cr = memrchr(p, '\r', limit);
    std::size_t tail =
        last_cr ? static_cast<std::size_t>(static_cast<const char*>(last_cr) - p) + 1 : 0;
    if ((last_cr || after_cr) && tail < limit && p[tail] == '\n') ++tail;
    if (last_cr) partial = false;
    if (tail < limit) partial = true;
    after_cr = last_cr ? tail == limit && p[limit - 1] == '\r' : after_cr && limit == 0;
    f.pos += limit;
    if (eof) break;
  }
  *lines = n + (partial ? 1 : 0);
  return kIoOk;
}

int ReadChar(TextFile& f, unsigned char* c) {
  if (f.state != ChannelState::kReading) return NotReading(f);
  if (int code = FillBuffer(f)) return code;
  if (f.pos == f.len) {
    *c = kEndOfFileMark;
    return kIoOk;
  }
  *c = static_cast<unsigned char>(f.buffer[f.pos++]);
  return kIoOk;
}

int AtEnd(TextFile& f, bool* at_end) {
  if (f.state != ChannelState::kReading) return NotReading(f);
  if (int code = FillBuffer(f)) return code;
  *at_end = f.pos == f.len || f.buffer[f.pos] == kEndOfFileMark;
  return kIoOk;
}
}  // namespace msgsieve
