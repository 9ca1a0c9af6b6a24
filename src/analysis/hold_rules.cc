#include "analysis/hold_rules.h"

namespace msgsieve {

void ApplyHoldRules(const MailStats& s, const MessageParams& p, const SwapResult& swap,
                    Verdict& v) {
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
  if (swap.SwapAt != 0) AddHoldReason(v, kSwapText, kSwapTag);
  FinalizeVerdict(v);
}

}  // namespace msgsieve
