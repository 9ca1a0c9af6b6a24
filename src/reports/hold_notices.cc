#include "reports/hold_notices.h"

#include "base/checked_io.h"
#include "host/fbb_host.h"
#include "host/file_exists.h"
#include "host/product.h"
#include "host/run_lock.h"
#include "reports/notice_subject.h"
#include "reports/report_row.h"
#include "reports/summary.h"

namespace msgsieve {

namespace {

constexpr CheckSite kWrite = CheckSite::kNoticeWrite;

void CopyMessage(std::string_view path, TextFile& copy, Text255& line, TextFile& out) {
  Bind(copy, path);
  EndRunOnError(OpenRead(copy), CheckSite::kCopyOpen);
  do {
    CheckedReadLine(copy, line, CheckSite::kCopyRead);
    EndRunOnError(WriteLine(out, line), kWrite);
  } while (!CheckedAtEnd(copy, CheckSite::kCopyRead));
  EndRunOnError(Close(copy), CheckSite::kCopyClose);
}

// Lines 1 to 7 of one notice: framing, subject, banner, reasons.
void WriteNoticeHead(const Verdict& v, std::string_view bbs_call, std::string_view subject,
                     TextFile& out, const NoticeEntry& entry) {
  BeginImportMessage(out, entry.To, bbs_call, subject, kWrite);
  EndRunOnError(WriteLine(out, ""), kWrite);
  EndRunOnError(WriteLine(out, kBannerLine), kWrite);
  EndRunOnError(WriteLine(out, ""), kWrite);
  for (int k = 1; k <= v.Errors.ErrorCount; ++k)
    EndRunOnError(WriteLine(out, Slot(v, k).Text), kWrite);
  EndRunOnError(WriteLine(out, ""), kWrite);
}

}  // namespace

void BeginImportMessage(TextFile& out, std::string_view to, std::string_view from,
                        std::string_view subject, CheckSite site) {
  // A message goes to the import file with one write, so that a run that
  // ends halfway leaves whole messages in it or none.
  BeginWhole(out);
  EndRunOnError(Write(out, "SP "), site);
  EndRunOnError(Write(out, to), site);
  EndRunOnError(Write(out, " < "), site);
  EndRunOnError(WriteLine(out, from), site);
  EndRunOnError(WriteLine(out, subject), site);
  SetImportMode(out, true);
}

void EndImportMessage(TextFile& out, CheckSite site) {
  SetImportMode(out, false);
  EndRunOnError(WriteLine(out, "/EX"), site);
  EndRunOnError(EndWhole(out), site);
}

void WriteHoldNotices(const MessageParams& p, const MessageAnalysis& a, const FilterConfig& config,
                      const NoticeEntry* entries, int count, ReportRow& row, RunChannels& io,
                      std::string_view title) {
  TextFile& out = io.WorkFile;
  // The subject's tags are the summary row's Errors column, as each
  // notice's summary fills it again.
  FillReportRow(p, a, row);
  const NoticeSubjectText subject = NoticeSubject(p, row.Errors, title);
  // A report run of ours killed while it wrote may have left its lock and an
  // unfinished message: mend the import file before appending to it.
  EndRunOnError(ClearDeadImportLock(config.ImportPath), CheckSite::kNoticeMend);
  Bind(out, config.ImportPath);
  EndRunOnError(FileExists(config.ImportPath) ? OpenAppend(out) : Create(out),
                CheckSite::kNoticeOpen);
  for (int i = 0; i < count; ++i) {
    const NoticeEntry& entry = entries[i];
    if (!Equal(entry.HeldKeyword, kHeldKeyword)) continue;
    WriteNoticeHead(a.verdict, config.BbsCall, subject, out, entry);
    WriteSummary(p, a, config.BbsCall, &entry, row, out, kWrite);
    if (Equal(entry.To, kOwnerCall)) CopyMessage(p.Path, io.CopyFile, io.LineBuffer, out);
    EndImportMessage(out, kWrite);
  }
  EndRunOnError(Close(out), CheckSite::kNoticeClose);
}

void SendHoldNotices(const MessageParams& p, const MessageAnalysis& a, FilterConfig& c,
                     ReportRow& row, RunChannels& io, std::string_view title) {
  if (!c.WantHeldNotice) {
    if (!SendsDefaultNotice(c)) return;
    NoticeEntry& only = c.Entries[0];
    Assign(only.To, kOwnerCall);
    Assign(only.HeldKeyword, kHeldKeyword);
    c.EntryCount = 1;
  }
  WriteHoldNotices(p, a, c, c.Entries, c.EntryCount, row, io, title);
}

}  // namespace msgsieve
