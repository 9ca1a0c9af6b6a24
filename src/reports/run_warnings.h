// What a run tells on the standard error, one line each (base/stderr_line.h),
// so that a board whose FBB runs under systemd has it in its journal:
//
//   - a filter run, once, when its configuration is missing, has lines
//     ending in LF alone, names no import path, a relative one or one in a
//     missing directory, or gives nobody a notice;
//   - a held message: "msgsieve: held <type> <from> -> <to>, <size> bytes,
//     BID <bid>[, title "<title>"]: <reasons>" (FBB has given the message
//     no number yet; the BID is the first one of its R: lines, "-" when
//     none has one; the title is the one FBB gave it, when known);
//
// Every field from outside is escaped (base/stderr_line.h): one line each.
//   - a report run that finds nothing to report, or drops the held-mail
//     records because no recipient is marked REPORT.
#ifndef MSGSIEVE_REPORTS_RUN_WARNINGS_H_
#define MSGSIEVE_REPORTS_RUN_WARNINGS_H_

#include "analysis/mail_stats.h"
#include "base/console.h"
#include "base/stderr_line.h"
#include "config/filter_config.h"
#include "config/read_config.h"
#include "host/message_params.h"
#include "reports/report_row.h"

namespace msgsieve {

// What the filter run can see of its import path without asking FBB: a
// relative path is taken from FBB's filter directory, and a file in a
// missing directory cannot be made; FBB imports from neither.
struct ImportPathFacts {
  bool relative = false;
  bool missing_directory = false;
  char directory[kMaxPath] = {};  // of an absolute path
};
// fbb_directory_read: the configuration was read from FBB's directory, so
// an import file there needs no look at its directory.
ImportPathFacts CheckImportPath(std::string_view import_path, bool fbb_directory_read = false);

// Puts the filter run's configuration warning into line; false when there
// is nothing to warn of.
bool FormatConfigWarning(const ConfigFileFacts& facts, const FilterConfig& config,
                         StderrLine& line);
void WarnConfigProblems(const ConfigFileFacts& facts, const FilterConfig& config);

// The line of a held message; row holds the reason tags of its summary,
// title the title FBB gave it (empty: not known, and not shown).
void FormatHeldLine(const MessageParams& params, const MessageAnalysis& analysis,
                    const ReportRow& row, StderrLine& line, std::string_view title = {});
void WarnHeld(const MessageParams& params, const MessageAnalysis& analysis, const ReportRow& row,
              std::string_view title = {});

// The report run found no record in the log at log_path; created tells that
// the log was missing and has just been started.
void WarnNothingToReport(const char* log_path, bool created);
// The report run drops the records of the log at log_path.
void WarnRecordsDropped(const char* log_path);
// The log at log_path ends inside a record: no report, the log is kept.
void WarnLogKept(const char* log_path);

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_RUN_WARNINGS_H_
