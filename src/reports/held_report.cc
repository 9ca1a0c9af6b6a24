#include "reports/held_report.h"

#include "base/checked_io.h"
#include "base/clock.h"
#include "config/notice_recipients.h"
#include "host/fbb_host.h"
#include "host/fbb_owner.h"
#include "host/file_exists.h"
#include "host/product.h"
#include "host/run_lock.h"
#include "host/written_file.h"
#include "reports/held_log.h"
#include "reports/import_message.h"
#include "reports/report_warnings.h"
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
  FbbOwner owner;  // whom the files the run creates go to
  bool gave_files = false;
};

bool LogAtEnd(ReportRun& rs) {
  return CheckedAtEnd(rs.io.WorkFile, kLogRead);
}

template <std::size_t N>
void ReadLogLine(ReportRun& rs, BoundedString<N>& target) {
  CheckedReadLine(rs.io.WorkFile, target, kLogRead);
}

// Reads the log again from its first byte (the same open file) and past
// the start line.
void RewindLog(ReportRun& rs) {
  EndRunOnError(RewindRead(rs.io.WorkFile), CheckSite::kReportLogOpen);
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

// Opens ReportOut on the import file, for appending; a file it creates goes
// to FBB's user.
void OpenImport(ReportRun& rs) {
  TextFile& out = rs.io.ReportOut;
  bool created = false;
  EndRunOnError(OpenImportFile(out, rs.config.ImportPath, &created), CheckSite::kReportImportOpen);
  if (created && out.owns_fd) {  // the standard output is nobody's to give
    EndRunOnError(GiveToFbbOwner(rs.owner, out.fd), CheckSite::kReportImportOpen);
    rs.gave_files |= rs.owner.give;
  }
}

// Closes ReportOut without a report: the end-of-file marks that opening it
// for appending cut are put back, so that the import file keeps its exact
// content.
void WithdrawReport(ReportRun& rs) {
  TextFile& out = rs.io.ReportOut;
  const char mark[1] = {static_cast<char>(kEndOfFileMark)};
  for (std::size_t i = 0; i < out.end_marks_cut; ++i) {
    EndRunOnError(Write(out, std::string_view(mark, 1)), kOut);
  }
  EndRunOnError(Close(out), CheckSite::kReportImportClose);
}

// A log the run makes (missing, or restarted): created, given to FBB's
// user, and started with the clock's date line.
void MakeLog(ReportRun& rs, const ClockReading& clock);

// What became of a report message.
enum class Written {
  kWhole,      // every record of the log in it
  kWithdrawn,  // the log ends inside a record: none of it in the file
  kCutShort,   // the same, but part of it could not be proved ours to cut
               // back: it ends after the rows of the whole records
};

// Writes the report message to entry's call, its rows read from the log,
// which stands after its start line. The row of a record cut short by the
// log's end is never written. Without a journal the caller has judged the
// log beforehand.
Written WriteReportMessage(ReportRun& rs, const NoticeEntry& entry, const ClockReading& clock,
                           std::string_view log_date, std::string_view log_time,
                           const ImportLock& lock) {
  TextFile& out = rs.io.ReportOut;
  BeginImportMessage(out, lock, entry.To, rs.config.BbsCall, kReportSubject, kOut);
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
  bool whole = true;
  while (!LogAtEnd(rs)) {
    EndRunOnError(ReadHeldLogRecord(rs.io.WorkFile, row, &whole), kLogRead);
    if (!whole) break;
    held_total += ParseInt(row.Size).value;
    EndRunOnError(WriteLine(out, BuildRowText(row)), kOut);
  }
  if (!whole && AbandonImportMessage(out, kOut)) return Written::kWithdrawn;

  EndRunOnError(
      WriteLine(out,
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
  EndImportMessage(out, kOut);
  return whole ? Written::kWhole : Written::kCutShort;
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

void MakeLog(ReportRun& rs, const ClockReading& clock) {
  TextFile& log = rs.io.WorkFile;
  EndRunOnError(Create(log), CheckSite::kReportLogCreate);
  EndRunOnError(GiveToFbbOwner(rs.owner, log.fd), CheckSite::kReportLogCreate);
  rs.gave_files |= rs.owner.give;
  WriteStartLine(log, clock);
  EndRunOnError(Close(log), CheckSite::kReportLogDone);
}

// What the report run found and did, told on the standard error once both
// locks are released.
enum class Outcome { kNoRecord, kLogKept, kReported, kDropped, kImportGone };

// The report run proper, under both locks.
Outcome ReportFromLog(ReportRun& rs, const ClockReading& clock, ImportLock& lock, bool* created) {
  TextFile& log = rs.io.WorkFile;
  BindFbbFile(log, kHeldLogFileName);
  // A log that holds nothing has lost its start line: it counts as missing.
  *created = !FbbFileExists(kHeldLogFileName) ||
             LogHoldsNothing(log, CheckSite::kReportLogOpen, kLogRead, CheckSite::kReportLogClose);
  if (*created) MakeLog(rs, clock);
  EndRunOnError(OpenRead(log), CheckSite::kReportLogOpen);
  ReadLogLine(rs, rs.io.LineBuffer);
  BoundedString<12> log_date = Make<12>(Copy(rs.io.LineBuffer, 1, 10));
  BoundedString<12> log_time = Make<12>(Copy(rs.io.LineBuffer, 13, 8));

  if (LogAtEnd(rs)) {  // no record: nothing to report, the log stays
    EndRunOnError(Close(log), CheckSite::kReportLogClose);
    return Outcome::kNoRecord;
  }
  // The import file is opened first, so that one that cannot be opened
  // ends the run with its error whatever the log holds.
  OpenImport(rs);
  const bool wanted = AnyReportRecipient(rs.config);
  // A report journaled in FBB's import lock can be withdrawn when the log
  // turns out to end inside a record, so the log is read once, as the rows
  // are written; a report to the standard output, or without the lock,
  // cannot be taken back and is judged by a count of the log's lines first.
  const bool journaled = lock.held && rs.io.ReportOut.owns_fd;
  if (wanted && !journaled && LogEndsInsideRecord(rs)) {
    WithdrawReport(rs);
    EndRunOnError(Close(log), CheckSite::kReportLogClose);
    return Outcome::kLogKept;
  }

  bool first = true;
  for (int i = 0; i < rs.config.EntryCount; ++i) {
    const NoticeEntry& entry = rs.config.Entries[i];
    if (!Equal(entry.ReportKeyword, kReportKeyword)) continue;
    if (!first) RewindLog(rs);
    first = false;
    const Written written = WriteReportMessage(rs, entry, clock, log_date, log_time, lock);
    if (written != Written::kWhole) {
      // The log stays, to be reported whole once it is mended.
      if (written == Written::kWithdrawn) {
        WithdrawReport(rs);
      } else {
        EndRunOnError(Close(rs.io.ReportOut), CheckSite::kReportImportClose);
      }
      EndRunOnError(Close(log), CheckSite::kReportLogClose);
      return Outcome::kLogKept;
    }
  }
  // (The standard output, for an empty import path, is no file of ours.)
  const WrittenFile written =
      rs.io.ReportOut.owns_fd ? NoteWrittenFile(rs.io.ReportOut.fd) : WrittenFile{};
  EndRunOnError(Close(log), CheckSite::kReportLogClose);
  // The last moment before the log goes: the report must be in the file
  // that FBB will read, or the log stays to be reported again.
  const bool delivered =
      !wanted || StillTheWrittenFile(written, rs.io.ReportOut.fd, rs.io.ReportOut.path);
  EndRunOnError(Close(rs.io.ReportOut), CheckSite::kReportImportClose);
  if (!delivered) return Outcome::kImportGone;

  BindFbbFile(log, kHeldLogFileName);
  EndRunOnError(EraseFile(log), CheckSite::kReportLogErase);
  MakeLog(rs, clock);
  return wanted ? Outcome::kReported : Outcome::kDropped;
}

}  // namespace

void RunHeldReport(const FilterConfig& config, RunChannels& io) {
  ReportRun rs{config, io, FindFbbOwner()};
  const ClockReading clock = ReadClock();
  // The import lock first (FBB never makes it; another program that writes
  // FBB's import file may hold it): while the run waits for it, up to 30 s,
  // it holds nothing a filter run needs, so a held filter run, for which FBB
  // waits with the whole board standing still, never waits for a report run
  // that waits for the import lock.
  ImportLock import_lock;
  if (ImportIsRegularFile(rs.config.ImportPath)) {
    EndRunOnError(TakeImportLock(rs.config.ImportPath, kReportImportLockWaitSeconds, import_lock),
                  CheckSite::kReportImportLock);
    // An import that began just before the lock may still be reading the
    // file: let it end before anything is written (host/written_file.h).
    char path[kMaxPath];
    if (import_lock.held && NativePath(rs.config.ImportPath, path, sizeof path)) {
      LetImportSettle(path);
    }
  }
  // The run lock is waited for no longer than FBB's import lock, which this
  // run holds meanwhile, so that FBB's import never stands still for long;
  // on a timeout the run-time error removes the import lock.
  int run_lock = -1;
  EndRunOnError(LockRuns(kReportRunLockWaitSeconds, &run_lock), CheckSite::kReportRunLock);
  SetHeldRunLock(run_lock);
  bool created = false;
  const Outcome outcome = ReportFromLog(rs, clock, import_lock, &created);
  SetHeldRunLock(-1);
  UnlockRuns(run_lock);
  ReleaseImportLock(import_lock);

  // Only now the standard error: a console that does not take a line must
  // not keep FBB's import or a held filter run waiting.
  char log_path[kMaxPath];
  if (!ResolveFbbFile(kHeldLogFileName, log_path, sizeof log_path)) log_path[0] = '\0';
  if (rs.gave_files) {
    WarnFilesGivenToOwner(FbbDirectory(), rs.owner.uid, rs.owner.gid);
  }
  switch (outcome) {
    case Outcome::kNoRecord:
      WarnNothingToReport(log_path, created);
      break;
    case Outcome::kLogKept:
      WarnLogKept(log_path);
      break;
    case Outcome::kDropped:
      WarnRecordsDropped(log_path);
      break;
    case Outcome::kImportGone:
      WarnImportGone(config.ImportPath, log_path);
      break;
    case Outcome::kReported:
      break;
  }
}

}  // namespace msgsieve
