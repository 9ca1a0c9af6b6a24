#include "analysis/open_message.h"

#include "base/io_error.h"

namespace msgsieve {

void OpenMessage(std::string_view path, TextFile& work, MailStats& stats) {
  Bind(work, path);
  EndRunOnError(OpenRead(work), CheckSite::kMessageOpen);
  // The open looked at the file (a regular one): its size is known. Where
  // it could not look, the size is taken as before, through the path.
  if (work.regular) {
    stats.MsgSize = OpenedSize(work);
  } else {
    EndRunOnError(FileSize(path, &stats.MsgSize), CheckSite::kMessageSize);
  }
}

}  // namespace msgsieve
