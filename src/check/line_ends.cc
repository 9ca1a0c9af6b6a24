/*
 * Tallies the line ends of a text in one pass and sorts the tally into a kind. CountFileLineEnds
 * feeds pieces of up to 8192 bytes to CountLineEnds, which carries its state from piece to piece
 * in LineEndCounts. FinishLineEnds must run before ClassifyLineEnds, or a final CR goes uncounted.
 */
#include "check/line_ends.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace msgsieve {

void CountLineEnds(LineEndCounts& c, std::string_view bytes) {
  for (char ch : bytes) {
    if (c.ended) return;
    // A CR is counted only once the next byte is known, so a CR LF split between two reads stays
    // one; CR CR LF gives cr 1 and crlf 1.
    if (c.pending_cr) {
      c.pending_cr = false;
      if (ch == '\n') {
        ++c.crlf;
        continue;
      }
      ++c.cr;
    }
    if (ch == '\r') {
      c.pending_cr = true;
    } else if (ch == '\n') {
      ++c.lf;
    } else if (ch == 26) {
      c.ended = true;
    }
  }
}

void FinishLineEnds(LineEndCounts& c) {
  if (c.pending_cr) ++c.cr;
  c.pending_cr = false;
}

LineEnds ClassifyLineEnds(const LineEndCounts& c) {
  const int kinds = (c.crlf > 0) + (c.cr > 0) + (c.lf > 0);
  if (kinds == 0) return LineEnds::kNone;
  if (kinds > 1) return LineEnds::kMixed;
  if (c.crlf > 0) return LineEnds::kCrLf;
  return c.cr > 0 ? LineEnds::kCr : LineEnds::kLfOnly;
}

std::string_view LineEndsName(LineEnds kind) {
  switch (kind) {
    case LineEnds::kNone:
      return "no line end";
    case LineEnds::kCrLf:
      return "CR LF";
    case LineEnds::kCr:
      return "CR";
    case LineEnds::kLfOnly:
      return "LF only";
    case LineEnds::kMixed:
      break;
  }
  return "mixed";
}

int CountFileLineEnds(const char* path, LineEndCounts& counts) {
  counts = LineEndCounts{};
  // O_NONBLOCK keeps the open from waiting for a writer when path is a FIFO.
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  char buffer[8192];
  int error = 0;
  while (!counts.ended) {
    ssize_t r = ::read(fd, buffer, sizeof buffer);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) error = errno;
    if (r <= 0) break;
    CountLineEnds(counts, std::string_view(buffer, static_cast<std::size_t>(r)));
  }
  ::close(fd);
  FinishLineEnds(counts);
  return error;
}

}  // namespace msgsieve
