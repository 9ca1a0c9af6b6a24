#include "analysis/open_message.h"

#include "core/io_error.h"

namespace msgsieve {

void OpenMessage(std::string_view path, TextFile& work, MailStats& stats) {
  Bind(work, path);
  Check(OpenRead(work), CheckSite::kMessageOpen);
  Check(FileSize(path, &stats.MsgSize), CheckSite::kMessageSize);
}

}  // namespace msgsieve
