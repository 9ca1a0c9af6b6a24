#include "analysis/open_message.h"

#include "base/io_error.h"

namespace msgsieve {

void OpenMessage(std::string_view path, TextFile& work, MailStats& stats) {
  Bind(work, path);
  EndRunOnError(OpenRead(work), CheckSite::kMessageOpen);
  EndRunOnError(FileSize(path, &stats.MsgSize), CheckSite::kMessageSize);
}

}  // namespace msgsieve
