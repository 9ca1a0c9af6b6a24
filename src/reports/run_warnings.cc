#include "reports/run_warnings.h"

#include "config/notice_recipients.h"
#include "host/fbb_host.h"

namespace msgsieve {

namespace {

// The first BID of the R: lines, as the message carries it.
std::string_view FirstBid(const BidTable& bids) {
  for (const auto& slot : bids.Slots) {
    if (!slot.Empty()) return slot;
  }
  return "-";
}

}  // namespace

bool FormatConfigWarning(const ConfigFileFacts& facts, const FilterConfig& config,
                         StderrLine& line) {
  const bool lone_lf = facts.found && facts.lone_lf;
  const bool no_import = facts.found && config.ImportPath.Empty();
  const bool no_notice = facts.found && !AnyNoticeRecipient(config);
  if (facts.found && !lone_lf && !no_import && !no_notice) return false;
  char path[kMaxPath];
  if (!ResolveFbbFile(kConfigFileName, path, sizeof path)) path[0] = '\0';
  StartStderrLine(line);
  if (!facts.found) {
    AddText(line, "no configuration ");
    AddText(line, path);
    AddText(line, ": held messages bring no notice");
  } else {
    AddText(line, "configuration ");
    AddText(line, path);
    AddText(line, ":");
    const char* sep = " ";
    if (lone_lf) {
      AddText(line, " lines end in LF alone");
      sep = ", ";
    }
    if (no_import) {
      AddText(line, sep);
      AddText(line, "no import path");
      sep = ", ";
    }
    if (no_notice) {
      AddText(line, sep);
      AddText(line, "no recipient gets hold notices");
    }
  }
  AddText(line, " (msgsieve --check tells more)");
  return true;
}

void WarnConfigProblems(const ConfigFileFacts& facts, const FilterConfig& config) {
  static StderrLine line;
  if (FormatConfigWarning(facts, config, line)) EmitStderrLine(line);
}

void FormatHeldLine(const MessageParams& p, const MessageAnalysis& a, const ReportRow& row,
                    StderrLine& line) {
  StartStderrLine(line);
  AddText(line, "held ");
  AddText(line, p.Type);
  AddText(line, " ");
  AddText(line, p.From);
  AddText(line, " -> ");
  AddText(line, p.Recipient);
  AddText(line, ", ");
  AddInt(line, a.stats.MsgSize);
  AddText(line, " bytes, BID ");
  AddText(line, FirstBid(a.bids));
  AddText(line, ": ");
  AddText(line, row.Errors);
}

void WarnHeld(const MessageParams& p, const MessageAnalysis& a, const ReportRow& row) {
  static StderrLine line;
  FormatHeldLine(p, a, row, line);
  EmitStderrLine(line);
}

void WarnNothingToReport(const char* log_path, bool created) {
  static StderrLine line;
  StartStderrLine(line);
  AddText(line, "nothing to report: ");
  if (created) {
    AddText(line, "no held-mail log ");
    AddText(line, log_path);
    AddText(line, " was found; a new one is started");
  } else {
    AddText(line, "the held-mail log ");
    AddText(line, log_path);
    AddText(line, " holds no held message");
  }
  EmitStderrLine(line);
}

void WarnLogKept(const char* log_path) {
  static StderrLine line;
  StartStderrLine(line);
  AddText(line, "held-mail log ");
  AddText(line, log_path);
  AddText(line, " ends inside a record; no report written, log kept");
  EmitStderrLine(line);
}

void WarnRecordsDropped(const char* log_path) {
  static StderrLine line;
  StartStderrLine(line);
  AddText(line, "no recipient is marked REPORT: the held messages of ");
  AddText(line, log_path);
  AddText(line, " are dropped unreported");
  EmitStderrLine(line);
}

}  // namespace msgsieve
