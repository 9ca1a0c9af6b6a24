#include "analysis/open_message.h"

#include "core/io_error.h"
#include "core/run_state.h"

namespace msgsieve {

void OpenMessage(RunState& rs) {
  Bind(rs.WorkFile, rs.params.Path);
  Check(OpenRead(rs.WorkFile), CheckSite::kMessageOpen);
  Check(FileSize(rs.params.Path, &rs.stats.MsgSize), CheckSite::kMessageSize);
}

}  // namespace msgsieve
