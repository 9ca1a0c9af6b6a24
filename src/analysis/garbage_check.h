// The garbage test: the garbage percentage among the garbage and ordinary
// characters holds the message at the garbage limit or more; a body of
// nothing but CR and LF sets OnlyCrLf.
//
// The limit is 10 % unless the board's settings give another one; this
// file is the one home of that figure, and --explain asks GarbageHolds.
#ifndef MSGSIEVE_ANALYSIS_GARBAGE_CHECK_H_
#define MSGSIEVE_ANALYSIS_GARBAGE_CHECK_H_

#include "analysis/mail_stats.h"
#include "host/verdict.h"

namespace msgsieve {

// The garbage percentage at and above which the test holds, when the board
// sets none.
inline constexpr int kGarbageLimit = 10;

// The limit a run uses: the board's own (1 to 100), or kGarbageLimit for 0,
// which stands for none given.
constexpr int GarbageLimitOf(int board_limit) {
  return board_limit > 0 ? board_limit : kGarbageLimit;
}

// True when a garbage percentage holds the message under the limit.
constexpr bool GarbageHolds(int garbage_pct, int limit) {
  return garbage_pct >= limit;
}

// Sets GarbagePct and OnlyCrLf from the counters, and holds or clears the
// verdict by the percentage against limit (see GarbageLimitOf).
void GarbageTest(MailStats& stats, Verdict& verdict, int limit = kGarbageLimit);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_GARBAGE_CHECK_H_
