/*
 * Appends one import message for each entry that asks for held mail, all through a single opening
 * of the import file. TakeNoticeLock runs first; its code and the lock then go to SendHoldNotices,
 * which settles the entry list, has WriteHoldNotices do the writing and releases the lock. The
 * report row is shared scratch: it is filled once for the subject, then again by each summary.
 */
#include "reports/hold_notices.h"

#include "base/checked_io.h"
#include "host/fbb_host.h"
#include "host/product.h"
#include "host/run_lock.h"
#include "reports/import_message.h"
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
                     TextFile& out, const NoticeEntry& entry, const ImportLock& lock) {
  BeginImportMessage(out, lock, entry.To, bbs_call, subject, kWrite);
  EndRunOnError(WriteLine(out, ""), kWrite);
  EndRunOnError(WriteLine(out, kBannerLine), kWrite);
  EndRunOnError(WriteLine(out, ""), kWrite);
  // Slots count from 1; with ErrorCount 0 no reason is written and the two blank lines stand
  // together.
  for (int k = 1; k <= v.Errors.ErrorCount; ++k)
    EndRunOnError(WriteLine(out, Slot(v, k).Text), kWrite);
  EndRunOnError(WriteLine(out, ""), kWrite);
}

}  // namespace

void WriteHoldNotices(const MessageParams& p, const MessageAnalysis& a, const FilterConfig& config,
                      const NoticeEntry* entries, int count, ReportRow& row, RunChannels& io,
                      const ImportLock& lock, std::string_view title) {
  TextFile& out = io.WorkFile;
  // The subject's tags are the summary row's Errors column, as each
  // notice's summary fills it again.
  FillReportRow(p, a, row);
  // Built once before the loop, and only after FillReportRow, because it reads row.Errors.
  const NoticeSubjectText subject = NoticeSubject(p, row.Errors, title);
  EndRunOnError(OpenImportFile(out, config.ImportPath), CheckSite::kNoticeOpen);
  for (int i = 0; i < count; ++i) {
    const NoticeEntry& entry = entries[i];
    if (!Equal(entry.HeldKeyword, kHeldKeyword)) continue;
    WriteNoticeHead(a.verdict, config.BbsCall, subject, out, entry, lock);
    WriteSummary(p, a, config.BbsCall, &entry, row, out, kWrite);
    // The copy is written before EndImportMessage, so its lines are still escaped as body text. It
    // needs its own channel, since WorkFile is open on the import file.
    if (Equal(entry.To, kOwnerCall)) CopyMessage(p.Path, io.CopyFile, io.LineBuffer, out);
    EndImportMessage(out, kWrite);
  }
  EndRunOnError(Close(out), CheckSite::kNoticeClose);
}

int TakeNoticeLock(const FilterConfig& c, ImportLock& lock) {
  // SendHoldNotices returns early on this same condition without releasing anything, so the two
  // tests must stay alike.
  if (!c.WantHeldNotice && !SendsDefaultNotice(c)) return kIoOk;
  if (!ImportIsRegularFile(c.ImportPath)) return kIoOk;
  return TakeImportLock(c.ImportPath, kNoticeImportLockWaitSeconds, lock);
}

void SendHoldNotices(const MessageParams& p, const MessageAnalysis& a, FilterConfig& c,
                     int lock_code, ImportLock& lock, ReportRow& row, RunChannels& io,
                     std::string_view title) {
  EndRunOnError(lock_code, CheckSite::kNoticeLock);
  if (!c.WantHeldNotice) {
    if (!SendsDefaultNotice(c)) return;
    NoticeEntry& only = c.Entries[0];
    Assign(only.To, kOwnerCall);
    Assign(only.HeldKeyword, kHeldKeyword);
    // A count of 1 keeps the loop in WriteHoldNotices off any later entries.
    c.EntryCount = 1;
  }
  WriteHoldNotices(p, a, c, c.Entries, c.EntryCount, row, io, lock, title);
  // WriteHoldNotices has closed the import file by now, so the lock covers the last write.
  ReleaseImportLock(lock);
}

}  // namespace msgsieve
