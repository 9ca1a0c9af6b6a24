// Reading a run of lines at once, for a record of short lines such as the
// ten of a held-mail log record: the same lines, cut the same way, as one
// ReadLine per target (base/line_scan.h), in one call.
#ifndef MSGSIEVE_BASE_READ_LINES_H_
#define MSGSIEVE_BASE_READ_LINES_H_

#include <cstddef>

namespace msgsieve {

struct TextFile;  // base/text_file.h

// Where one line of the run goes: its target (capacity cap) and its length.
struct LineTarget {
  char* chars;
  std::size_t cap;
  unsigned char* length;
};

// Reads count lines, one into each target in order, as ReadLineRaw would;
// *present gets how many of them were there before the end (AtEnd), the
// others read as empty. Gives the IoCode of the first failure (the targets
// after it keep what they held).
int ReadLines(TextFile& f, const LineTarget* targets, int count, int* present);

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_READ_LINES_H_
