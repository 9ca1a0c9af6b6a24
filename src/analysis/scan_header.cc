#include "analysis/scan_header.h"

#include "config/file_exists.h"
#include "core/checked_io.h"
#include "core/fbb_host.h"
#include "core/io_error.h"
#include "core/run_state.h"

namespace msgsieve {

namespace {

void ReadMessageLine(RunState& rs) {
  CheckedReadLine(rs.WorkFile, rs.LineBuffer, CheckSite::kHeaderRead);
}

bool MessageAtEnd(RunState& rs) {
  return CheckedAtEnd(rs.WorkFile, CheckSite::kHeaderRead);
}

}  // namespace

void ScanHeader(RunState& rs) {
  const bool log = rs.LogRLines;
  if (log) {
    BindFbbFile(rs.RLinesFile, kRLinesFileName);
    Check(FbbFileExists(kRLinesFileName) ? OpenAppend(rs.RLinesFile) : Create(rs.RLinesFile),
          CheckSite::kRLinesOpen);
  }
  MailStats& s = rs.stats;
  s.RLineCount = 0;
  s.GarbageChars = 0;
  s.GarbagePct = 0;

  bool r_line;
  do {
    ReadMessageLine(rs);
    r_line = IsRLine(rs.LineBuffer);
    if (r_line) {
      ++s.RLineCount;
      if (log) Check(WriteLine(rs.RLinesFile, rs.LineBuffer), CheckSite::kRLinesWrite);
    }
  } while (r_line && !MessageAtEnd(rs));

  if (!MessageAtEnd(rs)) {
    ReadMessageLine(rs);
    if (rs.LineBuffer.View().substr(0, 5) == "From:") {
      ReadMessageLine(rs);
    } else {
      Check(OpenRead(rs.WorkFile), CheckSite::kHeaderRewind);
      for (std::int64_t i = 0; i < s.RLineCount; ++i) ReadMessageLine(rs);
    }
  }

  if (log) {
    Check(WriteLine(rs.RLinesFile, ""), CheckSite::kRLinesWrite);
    Check(Close(rs.RLinesFile), CheckSite::kRLinesClose);
  }
  rs.LogRLines = false;
}

}  // namespace msgsieve
