/*
 * Turns the character counters into a garbage percentage that holds or clears the verdict, then
 * flags bodies of line ends only.
 */
#include "analysis/garbage_check.h"

#include "base/io_error.h"
#include "base/percent.h"

namespace msgsieve {

void GarbageTest(MailStats& s, Verdict& verdict, int limit) {
  s.OnlyCrLf = false;
  if (s.GarbageChars > 0) {
    // AllChars is the divisor, so zero is reported before PercentOf runs.
    if (s.AllChars <= 0) EndRunOnError(kDivisionByZero, CheckSite::kGarbagePercent);
    s.GarbagePct = static_cast<std::uint8_t>(PercentOf(static_cast<std::uint64_t>(s.GarbageChars),
                                                       static_cast<std::uint64_t>(s.AllChars)));
  }
  if (GarbageHolds(s.GarbagePct, limit)) {
    AddHoldReason(verdict, kGarbageText, kGarbageTag);
  } else {
    ClearHold(verdict);
  }
  s.OnlyCrLf = s.CRChars + s.LFChars == s.TotalChars;
}

}  // namespace msgsieve
