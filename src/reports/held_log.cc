#include "reports/held_log.h"

#include "config/file_exists.h"
#include "core/fbb_host.h"
#include "core/run_state.h"

namespace msgsieve {

void AppendHeldLog(RunState& rs) {
  TextFile& log = rs.WorkFile;
  constexpr CheckSite kWrite = CheckSite::kHeldLogWrite;
  BindFbbFile(log, kHeldLogFileName);
  if (FbbFileExists(kHeldLogFileName)) {
    Check(OpenAppend(log), CheckSite::kHeldLogOpen);
  } else {
    Check(Create(log), CheckSite::kHeldLogOpen);
    Check(WriteLine(log, kFilterStartLine), kWrite);
  }
  Check(WriteLine(log, rs.params.MailNr), kWrite);
  Check(WriteLine(log, rs.params.Type), kWrite);
  Check(WriteLine(log, rs.stats.SevenPlus ? "D" : " "), kWrite);
  Check(WriteLine(log, FormatInt(rs.stats.MsgSize)), kWrite);
  Check(WriteLine(log, rs.params.To), kWrite);
  Check(WriteLine(log, ""), kWrite);
  Check(WriteLine(log, rs.params.From), kWrite);
  Check(WriteLine(log, BidSlot(rs.bids, rs.swap.Bid1Idx)), kWrite);
  Check(WriteLine(log, BidSlot(rs.bids, rs.swap.Bid2Idx)), kWrite);
  Check(WriteLine(log, rs.row.Errors), kWrite);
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
