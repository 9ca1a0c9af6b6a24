/*
 * Applies the hold rules in sequence to one verdict, where each later rule can overturn the
 * earlier outcome, and then finalizes it.
 */
#include "analysis/hold_rules.h"

namespace msgsieve {

bool OnlyLineEndsHold(const MessageParams& p) {
  return (Equal(p.Type, "P") && Equal(p.Recipient, "SYSOP")) || Equal(p.Type, "B");
}

bool OneGarbageCharAccepts(const MailStats& s, const MessageParams& p) {
  return s.GarbageChars == 1 && Equal(p.Type, "P");
}

void ApplyHoldRules(const MailStats& s, const MessageParams& p, const SwapResult& swap,
                    Verdict& v) {
  if (TRunHolds(s.TRun)) AddHoldReason(v, kTRunText, kTRunTag);
  if (s.OnlyCrLf) {
    if (OnlyLineEndsHold(p)) {
      AddHoldReason(v, kCrLfText, kCrLfTag);
    } else {
      ClearHold(v);
    }
  }
  if (OneGarbageCharAccepts(s, p)) ClearHold(v);
  if (s.SevenPlus) ClearHold(v);
  // Comes after the last ClearHold, so a swap holds even a message that a 7PLUS marker has just
  // cleared.
  if (swap.SwapAt != 0) AddHoldReason(v, kSwapText, kSwapTag);
  FinalizeVerdict(v);
}

}  // namespace msgsieve
