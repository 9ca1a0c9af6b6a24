/*
 * Turns the message statistics and the swap result into a verdict. Order matters: ClearHold
 * follows the run and CR LF rules, while the swap rule comes after the last ClearHold and so still
 * counts.
 */
#include "core/hold_rules.h"

#include "core/run_state.h"

namespace msgsieve {

void ApplyHoldRules(RunState& rs) {
  const MailStats& s = rs.stats;
  const MessageParams& p = rs.params;
  Verdict& v = rs.verdict;

  if (s.TRun >= 5) AddHoldReason(v, kTRunText, kTRunTag);
  if (s.OnlyCrLf) {
    if ((Equal(p.Type, "P") && Equal(p.Recipient, "SYSOP")) || Equal(p.Type, "B")) {
      AddHoldReason(v, kCrLfText, kCrLfTag);
    } else {
      ClearHold(v);
    }
  }
  if (s.GarbageChars == 1 && Equal(p.Type, "P")) ClearHold(v);
  if (s.SevenPlus) ClearHold(v);
  if (rs.swap.SwapAt != 0) AddHoldReason(v, kSwapText, kSwapTag);
  FinalizeVerdict(v);
}

}  // namespace msgsieve
