// Writes to the standard error that never hold a run for long.
//
// FBB waits for every filter run with the whole board standing still, and
// the standard error it gives a filter run may be a pipe that nobody reads
// (a full journal pipe, a stalled terminal). So everything msgsieve writes
// to the standard error goes through WriteStandardError: the writes wait
// for room no more than kStandardErrorWaitMillis in all over one run, and
// once a write has failed or run out of that time, the rest of what the run
// has for the standard error is dropped. A dropped write never ends the run:
// the record and the notices are already written, and the exit code stays.
//
// The writes do not change standard error's own file flags, which the
// process that started the run shares: a pipe, a FIFO or a terminal is
// opened again, non-blocking, through /proc/self/fd/2; a socket (the
// journal's stream) is written with MSG_DONTWAIT. Where the reopen fails
// (no /proc), a pipe is still written without blocking: a wait for room,
// then at most PIPE_BUF bytes, which a pipe with room takes at once. A
// regular file is written as it is.
#ifndef MSGSIEVE_BASE_STDERR_WRITE_H_
#define MSGSIEVE_BASE_STDERR_WRITE_H_

#include <cstddef>

namespace msgsieve {

inline constexpr int kStandardErrorWaitMillis = 1500;

// Writes text[0, size) to the standard error as far as it goes within the
// bound (see above).
void WriteStandardError(const char* text, std::size_t size);

// True once a write to the standard error was dropped in this run.
bool StandardErrorDropped();

// From GatherStandardError on, the writes collect (up to
// kStandardErrorGatherSize bytes; what would not fit sends what has
// collected first), and SendStandardError writes them out as one, in their
// order and within the same bound: the lines that end a run go out with
// one write. A run-time error report sends them before its own lines.
inline constexpr std::size_t kStandardErrorGatherSize = 4096;
void GatherStandardError();
void SendStandardError();

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_STDERR_WRITE_H_
