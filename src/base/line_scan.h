// Reading a text channel by lines and characters, with the system's rules.
//
// A line ends at a CR, and an LF right after that CR is skipped; a lone LF is
// an ordinary character; the byte 26 ends the text (no line read moves past
// it); a line longer than its target is cut and the rest of it skipped. A
// read at the end gives the empty text and is no failure.
//
// Every operation gives an IoCode (0 for none); a channel that is not open
// for reading gives kNotOpenForInput. base/text_file.h includes this header,
// so that every user of a channel has its reading operations.
#ifndef MSGSIEVE_BASE_LINE_SCAN_H_
#define MSGSIEVE_BASE_LINE_SCAN_H_

#include <cstddef>
#include <cstdint>

#include "base/bounded_string.h"

namespace msgsieve {

struct TextFile;  // base/text_file.h

// Reads one line into target (capacity cap); *length gets the count taken.
// An empty line leaves the bytes of target as they were (the configuration's
// comment rule looks at the first one); after a longer one, bytes beyond the
// new length may have changed.
int ReadLineRaw(TextFile& f, char* target, std::size_t cap, unsigned char* length);

template <std::size_t N>
int ReadLine(TextFile& f, BoundedString<N>& target) {
  return ReadLineRaw(f, target.chars, N, &target.length);
}

// Counts the lines that ReadLine would give from here until AtEnd is true,
// and moves there: every CR ends a line (an LF right after it belongs to
// it), and bytes after the last CR make one more line; counting stops at a
// 26 or at the physical end.
int CountLines(TextFile& f, std::int64_t* lines);

// The next byte, moving past it; at the physical end 26, without moving.
int ReadChar(TextFile& f, unsigned char* c);
// True at the physical end or when the next byte is 26.
int AtEnd(TextFile& f, bool* at_end);

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_LINE_SCAN_H_
