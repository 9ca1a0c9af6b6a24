#include "run/run_driver.h"

#include "analysis/analyse_message.h"
#include "analysis/hold_rules.h"
#include "base/io_error.h"
#include "base/stderr_write.h"
#include "config/read_config.h"
#include "config/settings.h"
#include "console/alarm.h"
#include "console/usage.h"
#include "host/fbb_dirmes.h"
#include "host/fbb_host.h"
#include "host/run_lock.h"
#include "reports/held_log.h"
#include "reports/held_report.h"
#include "reports/hold_notices.h"
#include "reports/report_row.h"
#include "reports/report_warnings.h"
#include "reports/run_warnings.h"
#include "reports/summary.h"
#include "run/options.h"
#include "run/run_state.h"

namespace msgsieve {

int RunMsgsieve(RunState& rs, int argc, const char* const* argv) {
  // A signal that ends the run removes FBB's import lock if the run holds
  // it. A filter run sets the signals when it first takes a lock or opens a
  // file for writing (base/io_error.h); every other run at once.
  if (IsSysopCommand(argc, argv)) {
    EndRunOnSignals();
    return RunSysopCommand(rs, argc, argv);
  }
  rs.command_line = ParseCommandLine(argc, argv);
  if (ArgCount(rs.command_line) == 0) {
    EndRunOnSignals();
    ShowUsage(rs.io.WorkFile);
    return kExitAccept;
  }
  if (Equal(Arg(rs.command_line, 4), kOwnerCall)) return kExitAccept;

  FillMessageParams(rs.command_line, rs.params);
  const bool report_run = Equal(rs.params.Path, kReportSwitch);
  if (report_run) EndRunOnSignals();
  if (!report_run) {
    UseConsole(kStandardError);
    // FBB reads the exit status of a filter run as its verdict: a failure
    // must not archive, kill or hold the message by its number.
    SetRunTimeErrorsAccepted(kFirstFbbVerdictError, kLastFbbVerdictError);
  }
  InitVerdict(rs.analysis.verdict);
  const ConfigFileFacts config_facts = ReadConfig(rs.io.WorkFile, rs.io.LineBuffer, rs.config);
  if (report_run) {
    // Without a configuration there is nobody to report to, and a log made
    // or erased here might not be the one FBB's filter runs use.
    if (!config_facts.found) {
      WarnNoReportConfiguration();
      return kExitAccept;
    }
    RunHeldReport(rs.config, rs.io);
    return kExitAccept;
  }
  WarnConfigProblems(config_facts, rs.config);
  const SettingsFileFacts settings_facts = ReadSettings(rs.settings);
  WarnSettingsProblems(settings_facts, rs.settings);
  const bool owner = Equal(rs.config.BbsCall, kOwnerCall);

  AnalyseMessage(
      rs.params, owner, rs.io, rs.analysis,
      AnalysisSettings{rs.settings.text == TextSetting::kUtf8, rs.settings.garbage_limit});
  ApplyHoldRules(rs.analysis.stats, rs.params, rs.analysis.swap, rs.analysis.verdict);
  // The hold stands: whatever fails from here on, FBB is to hold the message
  // it was asked to hold, not store it (the run-time error still shows).
  if (rs.analysis.verdict.ExitCode == kExitHold) SetRunTimeErrorExitCode(kExitHold);

  // The reason tags go into the record and the notices; the console summary
  // comes last, so that a console nobody reads costs neither (its writes
  // are bounded and never end the run: base/stderr_write.h).
  FillReportRow(rs.params, rs.analysis, rs.row);
  if (owner) AppendSummaryFile(rs.params, rs.analysis, rs.config.BbsCall, rs.row, rs.io.WorkFile);
  if (rs.analysis.verdict.ExitCode == kExitAccept) {
    WriteConsoleSummary(rs.params, rs.analysis, rs.config.BbsCall, rs.row, rs.io.WorkFile);
    return kExitAccept;
  }

  // The title FBB gave the message, from the header FBB wrote for this
  // filter call: only a held message needs it.
  FbbTitle title;
  FindHeldTitle(rs.params.Type, rs.params.From, rs.params.Recipient, title);

  // FBB waits for this run with the whole board standing still: every wait
  // is bounded. FBB's import lock comes first, as in the report run, so
  // that neither run ever waits for a lock while holding one the other
  // needs; it is waited for 3 s at most, and a failure to get it ends the
  // run only after the record. The wait for another run of ours ends in
  // run-time error 032 before the record is written (the hold stands).
  ImportLock import_lock;
  const int import_lock_code = TakeNoticeLock(rs.config, import_lock);
  int run_lock = -1;
  EndRunOnError(LockRuns(kFilterRunLockWaitSeconds, &run_lock), CheckSite::kHeldLogLock);
  SetHeldRunLock(run_lock);
  AppendHeldLog(rs.params, rs.analysis, rs.row, rs.io.WorkFile);
  SendHoldNotices(rs.params, rs.analysis, rs.config, import_lock_code, import_lock, rs.row, rs.io,
                  title);
  SetHeldRunLock(-1);
  UnlockRuns(run_lock);
  // The summary and the held line go to the console with one write.
  GatherStandardError();
  WriteConsoleSummary(rs.params, rs.analysis, rs.config.BbsCall, rs.row, rs.io.WorkFile);
  WarnHeld(rs.params, rs.analysis, rs.row, title);
  SendStandardError();
  PlayAlarm(rs.speaker, rs.config.AlarmMode);
  return kExitHold;
}

}  // namespace msgsieve
