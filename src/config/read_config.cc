#include "config/read_config.h"

#include "config/file_exists.h"
#include "core/checked_io.h"
#include "core/fbb_host.h"
#include "core/io_error.h"
#include "core/run_state.h"

namespace msgsieve {

namespace {

void ReadPlainLine(RunState& rs) {
  CheckedReadLine(rs.WorkFile, rs.LineBuffer, CheckSite::kConfigRead);
}

bool AtEndOfConfig(RunState& rs) {
  return CheckedAtEnd(rs.WorkFile, CheckSite::kConfigRead);
}

}  // namespace

void ReadValueLine(RunState& rs) {
  for (;;) {
    ReadPlainLine(rs);
    // The first position keeps the first character of the last non-empty
    // line, so an empty line after a comment is a comment too.
    if (rs.LineBuffer.chars[0] != '#') return;
    if (AtEndOfConfig(rs)) {
      rs.LineBuffer.length = 0;
      return;
    }
  }
}

void ReadConfig(RunState& rs) {
  FilterConfig& c = rs.config;
  Assign(c.AlarmMode, "");
  c.WantHeldNotice = false;
  for (NoticeEntry& e : c.Entries) {
    Assign(e.To, "");
    Assign(e.HeldKeyword, "");
    Assign(e.ReportKeyword, "");
  }
  c.EntryCount = 0;

  if (!FbbFileExists(kConfigFileName)) return;
  BindFbbFile(rs.WorkFile, kConfigFileName);
  Check(OpenRead(rs.WorkFile), CheckSite::kConfigOpen);

  ReadValueLine(rs);
  Assign(c.BbsCall, rs.LineBuffer);
  ReadValueLine(rs);
  Assign(c.ImportPath, rs.LineBuffer);
  ReadValueLine(rs);
  Assign(c.AlarmMode, rs.LineBuffer.Empty() ? std::string_view("OFF") : rs.LineBuffer.View());

  do {
    ++c.EntryCount;
    NoticeEntry& e = c.Entries[c.EntryCount - 1];
    ReadValueLine(rs);
    Assign(e.To, rs.LineBuffer);
    ReadPlainLine(rs);
    Assign(e.HeldKeyword, rs.LineBuffer);
    if (Equal(rs.LineBuffer, kHeldKeyword)) c.WantHeldNotice = true;
    ReadPlainLine(rs);
    Assign(e.ReportKeyword, rs.LineBuffer);
  } while (c.EntryCount < kMaxEntries && !AtEndOfConfig(rs));

  Check(Close(rs.WorkFile), CheckSite::kConfigClose);
}

}  // namespace msgsieve
