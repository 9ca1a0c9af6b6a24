/*
 * Runs the filter from command line to exit code, with RunState carrying each step's results to
 * the next. Usage, owner mail and the report switch leave early; otherwise the message is
 * analysed, judged and summarised, and only a held one goes on to the log, notices and alarm.
 */
#include "core/run_driver.h"

#include "analysis/count_body_chars.h"
#include "analysis/extract_bids.h"
#include "analysis/find_seven_plus.h"
#include "analysis/garbage_test.h"
#include "analysis/open_message.h"
#include "analysis/scan_header.h"
#include "config/read_config.h"
#include "console/alarm.h"
#include "console/usage.h"
#include "core/checked_io.h"
#include "core/fbb_host.h"
#include "core/hold_rules.h"
#include "core/io_error.h"
#include "core/message_params.h"
#include "core/run_lock.h"
#include "core/run_state.h"
#include "reports/held_log.h"
#include "reports/held_report.h"
#include "reports/hold_notices.h"
#include "reports/summary.h"

namespace msgsieve {

namespace {

void Rewind(RunState& rs, CheckSite site) {
  Check(OpenRead(rs.WorkFile), site);
}

// The hold notices: to the configured "HELDMAIL" entries, or on the BBS
// calls QQ0BBB, QQ0CCC and QQ0AAA to QQ0AAA alone; elsewhere none.
void SendHoldNotices(RunState& rs) {
  FilterConfig& c = rs.config;
  if (c.WantHeldNotice) {
    WriteHoldNotices(rs, c.Entries, c.EntryCount);
    return;
  }
  std::string_view bbs = c.BbsCall;
  if (bbs != "QQ0BBB" && bbs != "QQ0CCC" && bbs != kOwnerCall) return;
  // The first configured entry is overwritten in the run's own configuration, so later steps see
  // this one instead.
  NoticeEntry& only = c.Entries[0];
  Assign(only.To, kOwnerCall);
  Assign(only.HeldKeyword, kHeldKeyword);
  c.EntryCount = 1;
  WriteHoldNotices(rs, c.Entries, c.EntryCount);
}

}  // namespace

void AnalyseMessage(RunState& rs) {
  OpenMessage(rs);
  ExtractBids(rs);
  Rewind(rs, CheckSite::kHeaderRewind);
  ScanHeader(rs);
  Rewind(rs, CheckSite::kSevenPlusRewind);
  FindSevenPlus(rs);
  // The seven-plus search moves the read position, so the header is scanned again to put the file
  // where CountBodyChars starts.
  Rewind(rs, CheckSite::kHeaderRewind);
  ScanHeader(rs);
  // When the header scan has used up the whole file, counting starts from its top instead.
  if (CheckedAtEnd(rs.WorkFile, CheckSite::kBodyRewind)) Rewind(rs, CheckSite::kBodyRewind);
  CountBodyChars(rs);
  Check(Close(rs.WorkFile), CheckSite::kMessageClose);
  GarbageTest(rs);
}

int RunMsgsieve(RunState& rs, int argc, const char* const* argv) {
  rs.command_line = ParseCommandLine(argc, argv);
  if (ArgCount(rs.command_line) == 0) {
    ShowUsage(rs);
    return kExitAccept;
  }
  // Decided before the configuration is read or the message opened.
  if (Equal(Arg(rs.command_line, 4), kOwnerCall)) return kExitAccept;

  FillMessageParams(rs);
  InitVerdict(rs.verdict);
  ReadConfig(rs);
  if (Equal(rs.params.Path, kReportSwitch)) {
    RunHeldReport(rs);
    return kExitAccept;
  }
  rs.LogRLines = Equal(rs.config.BbsCall, kOwnerCall);

  AnalyseMessage(rs);
  ApplyHoldRules(rs);

  WriteConsoleSummary(rs);
  if (Equal(rs.config.BbsCall, kOwnerCall)) AppendSummaryFile(rs);
  if (rs.verdict.ExitCode == kExitAccept) return kExitAccept;

  // Taken only for a held message, and kept around both the log and the notices.
  rs.run_lock_fd = LockRuns();
  AppendHeldLog(rs);
  SendHoldNotices(rs);
  UnlockRuns(rs.run_lock_fd);
  rs.run_lock_fd = -1;
  // Comes after the unlock, so the lock is not held for as long as the tones last.
  SoundAlarm(rs.speaker, rs.config.AlarmMode);
  CloseSpeaker(rs.speaker);
  return kExitHold;
}

}  // namespace msgsieve
