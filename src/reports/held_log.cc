#include "reports/held_log.h"

#include "core/fbb_host.h"
#include "core/file_exists.h"

namespace msgsieve {

void AppendHeldLog(const MessageParams& p, const MessageAnalysis& a, const ReportRow& row,
                   TextFile& log) {
  constexpr CheckSite kWrite = CheckSite::kHeldLogWrite;
  BindFbbFile(log, kHeldLogFileName);
  if (FbbFileExists(kHeldLogFileName)) {
    Check(OpenAppend(log), CheckSite::kHeldLogOpen);
  } else {
    Check(Create(log), CheckSite::kHeldLogOpen);
    Check(WriteLine(log, kFilterStartLine), kWrite);
  }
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
