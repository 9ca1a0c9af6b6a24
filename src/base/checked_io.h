// Channel reads followed at once by their check, as the steps use them: a
// failure ends the run with the run-time error report for the given site.
#ifndef MSGSIEVE_BASE_CHECKED_IO_H_
#define MSGSIEVE_BASE_CHECKED_IO_H_

#include "base/io_error.h"
#include "base/text_file.h"

namespace msgsieve {

inline bool CheckedAtEnd(TextFile& f, CheckSite site) {
  bool at_end = false;
  EndRunOnError(AtEnd(f, &at_end), site);
  return at_end;
}

template <std::size_t N>
void CheckedReadLine(TextFile& f, BoundedString<N>& target, CheckSite site) {
  EndRunOnError(ReadLine(f, target), site);
}

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_CHECKED_IO_H_
