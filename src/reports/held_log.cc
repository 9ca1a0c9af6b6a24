#include "reports/held_log.h"

#include "core/fbb_host.h"
#include "core/file_exists.h"

namespace msgsieve {

bool LogHoldsNothing(TextFile& log, CheckSite open, CheckSite read, CheckSite close) {
  Check(OpenRead(log), open);
  bool nothing = false;
  Check(OnlyEndMarks(log, &nothing), read);
  Check(Close(log), close);
  return nothing;
}

void AppendHeldLog(const MessageParams& p, const MessageAnalysis& a, const ReportRow& row,
                   TextFile& log) {
  constexpr CheckSite kWrite = CheckSite::kHeldLogWrite;
  BindFbbFile(log, kHeldLogFileName);
  // A log that holds nothing (0 bytes, or only bytes 26) has lost its start
  // line (a failed first write, a killed run): it counts as missing and is
  // made again with its start line, or every report would take the first
  // record's first line for the start line.
  const bool missing = !FbbFileExists(kHeldLogFileName) ||
                       LogHoldsNothing(log, CheckSite::kHeldLogRead, CheckSite::kHeldLogRead,
                                       CheckSite::kHeldLogRead);
  Check(missing ? Create(log) : OpenAppend(log), CheckSite::kHeldLogOpen);
  // The record goes to the log with one write, and a failed write (a full
  // disk, a quota, the file-size limit) cuts the log back to its length
  // before it: the log never ends inside a record.
  BeginWhole(log);
  if (missing) Check(WriteLine(log, kFilterStartLine), kWrite);
  Check(WriteLine(log, p.MailNr), kWrite);
  Check(WriteLine(log, p.Type), kWrite);
  Check(WriteLine(log, a.stats.SevenPlus ? "D" : " "), kWrite);
  Check(WriteLine(log, FormatInt(a.stats.MsgSize)), kWrite);
  Check(WriteLine(log, p.To), kWrite);
  Check(WriteLine(log, ""), kWrite);
  Check(WriteLine(log, p.From), kWrite);
  Check(WriteLine(log, BidSlot(a.bids, a.swap.Bid1Idx)), kWrite);
  Check(WriteLine(log, BidSlot(a.bids, a.swap.Bid2Idx)), kWrite);
  Check(WriteLine(log, row.Errors), kWrite);
  Check(EndWhole(log), kWrite);
  Check(Close(log), CheckSite::kHeldLogClose);
}

void WriteDateLine(TextFile& out, const ClockReading& clock, CheckSite site) {
  auto two_digits = [&](std::uint16_t v, std::string_view after) {
    if (v < 10) Check(Write(out, "0"), site);
    Check(WriteInt(out, v), site);
    Check(Write(out, after), site);
  };
  Check(WriteInt(out, clock.Year), site);
  Check(Write(out, "-"), site);
  two_digits(clock.Month, "-");
  two_digits(clock.Day, ", ");
  two_digits(clock.Hour, ".");
  two_digits(clock.Minute, ".");
  two_digits(clock.Second, "");
  Check(EndLine(out), site);
}

}  // namespace msgsieve
