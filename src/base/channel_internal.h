// What the parts of the text channels share inside base/: the channel's
// writing and reading steps (text_file.cc), its opening and closing
// (channel_open.cc) and its whole writes (whole_write.cc). Not for use
// outside them.
#ifndef MSGSIEVE_BASE_CHANNEL_INTERNAL_H_
#define MSGSIEVE_BASE_CHANNEL_INTERNAL_H_

#include <sys/types.h>

#include <cstddef>

#include "base/io_error.h"
#include "base/text_file.h"

namespace msgsieve::channel {

// The file as the diagnostic line names it.
const char* PathOf(const TextFile& f);

// Notes a failure of verb on the channel's file; gives code.
inline int Failed(const TextFile& f, int code, IoVerb verb) {
  return NoteChannelFailure(f, code, verb);
}
inline int WriteFailed(const TextFile& f, int code) {
  return Failed(f, code, f.appending ? IoVerb::kAppend : IoVerb::kWrite);
}

// Writes all of p[0, n), going on after a signal: at offset at, or at the
// file's own position when at is negative. Gives an IoCode (a write of
// nothing is a full disk).
int WriteAllAt(int fd, const char* p, std::size_t n, off_t at);
inline int WriteAll(int fd, const char* p, std::size_t n) {
  return WriteAllAt(fd, p, n, -1);
}

// The channel's state after a close or a failed open.
void ResetChannel(TextFile& f);

// Where the written bytes collect, and how many fit.
inline char* Out(TextFile& f) {
  return f.whole_buffer != nullptr ? f.whole_buffer : f.buffer;
}
inline std::size_t OutSize(const TextFile& f) {
  return f.whole_buffer != nullptr ? kWholeBufferSize : kChannelBufferSize;
}

// Escapes and emits the assembled import line (at a line end, or mid-line
// when the assembly is full).
int EmitImportLine(TextFile& f, bool line_end);

// Whole writes (whole_write.cc): writes what the channel holds, through the
// journal of a whole text when it has one, and cuts a whole text back when
// the write fails; last when this is the end of the whole text.
int FlushBuffer(TextFile& f, bool last);
// A whole text has filled the channel's buffer: it moves on into the
// whole-write buffer, unless another channel has that; false then.
bool MoveToWholeBuffer(TextFile& f);
// Ends the channel's whole write, if any, and gives the buffer back.
void ReleaseWholeBuffer(TextFile& f);

}  // namespace msgsieve::channel

#endif  // MSGSIEVE_BASE_CHANNEL_INTERNAL_H_
