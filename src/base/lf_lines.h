// Reading the host's own text files, whose lines end in LF: /etc/passwd,
// /etc/group and FBB's fbb.conf. (FBB's mail and msgsieve's own files are
// read through text channels, base/text_file.h.)
#ifndef MSGSIEVE_BASE_LF_LINES_H_
#define MSGSIEVE_BASE_LF_LINES_H_

#include <cstddef>
#include <string_view>

namespace msgsieve {

inline constexpr std::size_t kLfLineSize = 4096;

struct LfLineReader {
  int fd = -1;
  std::size_t pos = 0;
  std::size_t len = 0;
  bool at_end = false;
  char buffer[2 * kLfLineSize];
  char long_line[kLfLineSize];  // the kept start of a line cut short
};

// Opens path for reading; gives 0 or the errno of the failed open.
int OpenLfLines(LfLineReader& r, const char* path);
// The next line without its LF; false at the end of the file (or on a read
// error). A line longer than kLfLineSize is cut there and the rest of it
// skipped. The view stays valid until the next call.
bool NextLfLine(LfLineReader& r, std::string_view* line);
void CloseLfLines(LfLineReader& r);

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_LF_LINES_H_
