#include "reports/held_report.h"

#include "config/notice_recipients.h"
#include "base/checked_io.h"
#include "base/clock.h"
#include "host/fbb_host.h"
#include "host/file_exists.h"
#include "host/product.h"
#include "host/run_lock.h"
#include "reports/held_log.h"
#include "reports/hold_notices.h"
#include "reports/run_warnings.h"
#include "reports/summary.h"

namespace msgsieve {

namespace {

constexpr CheckSite kLogRead = CheckSite::kReportLogRead;
constexpr CheckSite kOut = CheckSite::kReportImportWrite;

// What the report run works with: the configuration and the channels.
struct ReportRun {
  const FilterConfig& config;
  RunChannels& io;
};

bool LogAtEnd(ReportRun& rs) {
  return CheckedAtEnd(rs.io.WorkFile, kLogRead);
}

template <std::size_t N>
void ReadLogLine(ReportRun& rs, BoundedString<N>& target) {
  CheckedReadLine(rs.io.WorkFile, target, kLogRead);
}

// Opens the log again at its first byte and reads past the start line.
void RewindLog(ReportRun& rs) {
  EndRunOnError(OpenRead(rs.io.WorkFile), CheckSite::kReportLogOpen);
  ReadLogLine(rs, rs.io.LineBuffer);
}

// True when the records end inside one, after any of its lines 1 to 9: the
// log was cut short and the run must not report from it (a row built from
// part of a record would be wrong, and so would every row after it). That
// is when the lines after the start line are no multiple of ten.
bool LogEndsInsideRecord(ReportRun& rs) {
  std::int64_t lines = 0;
  EndRunOnError(CountLines(rs.io.WorkFile, &lines), kLogRead);
  RewindLog(rs);
  return lines % kRecordLines != 0;
}

// Opens ReportOut on the import file: appending when it exists.
void OpenImport(ReportRun& rs) {
  Bind(rs.io.ReportOut, rs.config.ImportPath);
  EndRunOnError(FileExists(rs.config.ImportPath) ? OpenAppend(rs.io.ReportOut) : Create(rs.io.ReportOut),
        CheckSite::kReportImportOpen);
}

void WriteReportMessage(ReportRun& rs, const NoticeEntry& entry, const ClockReading& clock,
                        std::string_view log_date, std::string_view log_time, ImportLock& lock) {
  TextFile& out = rs.io.ReportOut;
  BeginImportMessage(out, entry.To, rs.config.BbsCall, kReportSubject, kOut);
  EndRunOnError(WriteLine(out, ""), kOut);
  EndRunOnError(WriteLine(out, kBannerLine), kOut);
  EndRunOnError(WriteLine(out, ""), kOut);
  EndRunOnError(Write(out, "Report of HELD Mail in "), kOut);
  EndRunOnError(Write(out, rs.config.BbsCall), kOut);
  EndRunOnError(WriteLine(out, " BBS."), kOut);
  EndRunOnError(WriteLine(out, ""), kOut);
  EndRunOnError(Write(out, "From "), kOut);
  EndRunOnError(Write(out, log_date), kOut);
  EndRunOnError(Write(out, ", "), kOut);
  EndRunOnError(WriteLine(out, log_time), kOut);
  EndRunOnError(Write(out, "To   "), kOut);
  WriteDateLine(out, clock, kOut);
  EndRunOnError(WriteLine(out, ""), kOut);
  WriteTableHeader(out, kOut);

  std::int64_t held_total = 0;
  ReportRow row;
  while (!LogAtEnd(rs)) {
    EndRunOnError(ReadHeldLogRecord(rs.io.WorkFile, row), kLogRead);
    held_total += ParseInt(row.Size).value;
    EndRunOnError(WriteLine(out, BuildRowText(row)), kOut);
  }

  EndRunOnError(WriteLine(out,
                  "=============================================================================="),
        kOut);
  EndRunOnError(WriteLine(out, "Total size of HELD Mails:"), kOut);
  EndRunOnError(WriteLine(out, ""), kOut);
  Text255 total = FormatInt(held_total);
  for (int i = total.length; i < 16; ++i) EndRunOnError(Write(out, " "), kOut);
  EndRunOnError(Write(out, total), kOut);
  EndRunOnError(WriteLine(out, " bytes"), kOut);
  EndRunOnError(WriteLine(out, ""), kOut);
  EndRunOnError(WriteLine(out, ""), kOut);
  EndRunOnError(WriteLine(out, "Please send me \"bug-reports\" !"), kOut);
  EndRunOnError(WriteLine(out, ""), kOut);
  EndRunOnError(WriteLine(out, "Any suggestions of improvments / changes are welcome,"), kOut);
  EndRunOnError(WriteLine(out, "so I can make MSGSIEVE better. 73! de Tamo QQ0AAA"), kOut);
  EndRunOnError(WriteLine(out, ""), kOut);
  if (lock.held) {  // so that the next run can mend after this one if it is killed
    std::int64_t length = 0;
    EndRunOnError(WrittenSize(out, &length), CheckSite::kReportImportRecord);
    EndRunOnError(RecordImportLength(lock, length), CheckSite::kReportImportRecord);
  }
  EndImportMessage(out, kOut);
}

}  // namespace

namespace {

// The start line of a log the run makes, with one write: a write that fails
// leaves the log empty, which the next run takes for missing, never a part
// of the line that the next record would continue.
void WriteStartLine(TextFile& log, const ClockReading& clock) {
  BeginWhole(log);
  WriteDateLine(log, clock, CheckSite::kReportLogWrite);
  EndRunOnError(EndWhole(log), CheckSite::kReportLogWrite);
}

// The report run proper, under both locks.
void ReportFromLog(ReportRun& rs, const ClockReading& clock, ImportLock& lock) {
  TextFile& log = rs.io.WorkFile;
  BindFbbFile(log, kHeldLogFileName);
  // A log that holds nothing has lost its start line: it counts as missing.
  const bool created =
      !FbbFileExists(kHeldLogFileName) ||
      LogHoldsNothing(log, CheckSite::kReportLogOpen, kLogRead, CheckSite::kReportLogClose);
  if (created) {
    EndRunOnError(Create(log), CheckSite::kReportLogCreate);
    WriteStartLine(log, clock);
    EndRunOnError(Close(log), CheckSite::kReportLogDone);
  }
  EndRunOnError(OpenRead(log), CheckSite::kReportLogOpen);
  ReadLogLine(rs, rs.io.LineBuffer);
  BoundedString<12> log_date = Make<12>(Copy(rs.io.LineBuffer, 1, 10));
  BoundedString<12> log_time = Make<12>(Copy(rs.io.LineBuffer, 13, 8));

  if (LogAtEnd(rs)) {  // no record: nothing to report, the log stays
    EndRunOnError(Close(log), CheckSite::kReportLogClose);
    WarnNothingToReport(log.path, created);
    return;
  }
  // The import file is opened first, so that one that cannot be opened
  // ends the run with its error whatever the log holds.
  OpenImport(rs);
  if (AnyReportRecipient(rs.config) && LogEndsInsideRecord(rs)) {
    EndRunOnError(Close(rs.io.ReportOut), CheckSite::kReportImportClose);
    WarnLogKept(log.path);
    EndRunOnError(Close(log), CheckSite::kReportLogClose);
    return;
  }

  for (int i = 0; i < rs.config.EntryCount; ++i) {
    const NoticeEntry& entry = rs.config.Entries[i];
    if (!Equal(entry.ReportKeyword, kReportKeyword)) continue;
    WriteReportMessage(rs, entry, clock, log_date, log_time, lock);
    RewindLog(rs);
  }
  if (!AnyReportRecipient(rs.config)) WarnRecordsDropped(log.path);
  EndRunOnError(Close(log), CheckSite::kReportLogClose);
  EndRunOnError(Close(rs.io.ReportOut), CheckSite::kReportImportClose);

  BindFbbFile(log, kHeldLogFileName);
  EndRunOnError(EraseFile(log), CheckSite::kReportLogErase);
  EndRunOnError(Create(log), CheckSite::kReportLogCreate);
  WriteStartLine(log, clock);
  EndRunOnError(Close(log), CheckSite::kReportLogDone);
}

}  // namespace

void RunHeldReport(const FilterConfig& config, RunChannels& io) {
  ReportRun rs{config, io};
  const ClockReading clock = ReadClock();
  // The import lock first (FBB never makes it; another program that writes
  // FBB's import file may hold it): while the run waits for it, up to 30 s,
  // it holds nothing a filter run needs, so a held filter run, for which FBB
  // waits with the whole board standing still, never waits for a report run
  // that waits for the import lock.
  ImportLock import_lock;
  if (ImportIsRegularFile(rs.config.ImportPath)) {
    EndRunOnError(TakeImportLock(rs.config.ImportPath, import_lock), CheckSite::kReportImportLock);
  }
  // The run lock is waited for no longer than FBB's import lock, which this
  // run holds meanwhile, so that FBB's import never stands still for long;
  // on a timeout the run-time error removes the import lock.
  int run_lock = -1;
  EndRunOnError(LockRuns(kReportRunLockWaitSeconds, &run_lock), CheckSite::kReportRunLock);
  ReportFromLog(rs, clock, import_lock);
  UnlockRuns(run_lock);
  ReleaseImportLock(import_lock);
}

}  // namespace msgsieve
