/*
 * Works on the shared run state: derives the garbage percentage from its counters, then holds or
 * clears its verdict.
 */
#include "analysis/garbage_test.h"

#include "core/io_error.h"
#include "core/percent.h"
#include "core/run_state.h"

namespace msgsieve {

void GarbageTest(RunState& rs) {
  MailStats& s = rs.stats;
  s.OnlyCrLf = false;
  if (s.GarbageChars > 0) {
    if (s.AllChars <= 0) Check(kDivisionByZero, CheckSite::kGarbagePercent);
    s.GarbagePct = static_cast<std::uint8_t>(PercentOf(static_cast<std::uint64_t>(s.GarbageChars),
                                                       static_cast<std::uint64_t>(s.AllChars)));
  }
  if (s.GarbagePct >= 10) {
    AddHoldReason(rs.verdict, kGarbageText, kGarbageTag);
  } else {
    ClearHold(rs.verdict);
  }
  // With all counters at zero, 0 + 0 == 0 sets the flag for an empty body too.
  s.OnlyCrLf = s.CRChars + s.LFChars == s.TotalChars;
}

}  // namespace msgsieve
