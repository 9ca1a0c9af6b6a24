#include "reports/hold_notices.h"

#include "config/file_exists.h"
#include "core/checked_io.h"
#include "core/fbb_host.h"
#include "core/product.h"
#include "core/run_state.h"
#include "reports/summary.h"

namespace msgsieve {

namespace {

constexpr CheckSite kWrite = CheckSite::kNoticeWrite;

void CopyMessage(RunState& rs, TextFile& out) {
  Bind(rs.CopyFile, rs.params.Path);
  Check(OpenRead(rs.CopyFile), CheckSite::kCopyOpen);
  do {
    CheckedReadLine(rs.CopyFile, rs.LineBuffer, CheckSite::kCopyRead);
    Check(WriteLine(out, rs.LineBuffer), kWrite);
  } while (!CheckedAtEnd(rs.CopyFile, CheckSite::kCopyRead));
  Check(Close(rs.CopyFile), CheckSite::kCopyClose);
}

}  // namespace

void BeginImportMessage(TextFile& out, std::string_view to, std::string_view from,
                        std::string_view subject, CheckSite site) {
  Check(Write(out, "SP "), site);
  Check(Write(out, to), site);
  Check(Write(out, " < "), site);
  Check(WriteLine(out, from), site);
  Check(WriteLine(out, subject), site);
  SetImportMode(out, true);
}

void EndImportMessage(TextFile& out, CheckSite site) {
  SetImportMode(out, false);
  Check(WriteLine(out, "/EX"), site);
}

void WriteNoticeHead(RunState& rs, TextFile& out, const NoticeEntry& entry) {
  BeginImportMessage(out, entry.To, rs.config.BbsCall, Concat("HOLD: Nr ", rs.params.MailNr),
                     kWrite);
  Check(WriteLine(out, ""), kWrite);
  Check(WriteLine(out, kBannerLine), kWrite);
  Check(WriteLine(out, ""), kWrite);
  for (int k = 1; k <= rs.verdict.Errors.ErrorCount; ++k) {
    Check(WriteLine(out, Slot(rs.verdict, k).Text), kWrite);
  }
  Check(WriteLine(out, ""), kWrite);
}

void WriteHoldNotices(RunState& rs, const NoticeEntry* entries, int count) {
  TextFile& out = rs.WorkFile;
  Bind(out, rs.config.ImportPath);
  Check(FileExists(rs.config.ImportPath) ? OpenAppend(out) : Create(out), CheckSite::kNoticeOpen);
  for (int i = 0; i < count; ++i) {
    const NoticeEntry& entry = entries[i];
    if (!Equal(entry.HeldKeyword, kHeldKeyword)) continue;
    WriteNoticeHead(rs, out, entry);
    WriteSummary(rs, out, &entry, kWrite);
    if (Equal(entry.To, kOwnerCall)) CopyMessage(rs, out);
    EndImportMessage(out, kWrite);
  }
  Check(Close(out), CheckSite::kNoticeClose);
}

}  // namespace msgsieve
