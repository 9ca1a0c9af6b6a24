// The text channels of a run and its line buffer.
//
// A run needs at most four channels open at once (the message, the R:-line
// log, the message copy of a notice and a report's import file), each with a
// 64 KiB buffer; the steps share them instead of each keeping its own, and
// WorkFile is bound anew by every step that uses it.
#ifndef MSGSIEVE_HOST_RUN_CHANNELS_H_
#define MSGSIEVE_HOST_RUN_CHANNELS_H_

#include "base/bounded_string.h"
#include "base/text_file.h"

namespace msgsieve {

struct RunChannels {
  TextFile WorkFile;
  TextFile RLinesFile;
  TextFile CopyFile;
  TextFile ReportOut;
  Text255 LineBuffer;
};

}  // namespace msgsieve

#endif  // MSGSIEVE_HOST_RUN_CHANNELS_H_
