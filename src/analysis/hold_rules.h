// The five hold rules, applied once each in a fixed order after the garbage
// test; a later rule may undo what an earlier one decided, and reasons once
// added stay in the list.
//
// 1. A t-run of kTRunLimit or more holds ("tttt"): a body that ends in six
//    or more letters t.
// 2. A body of only line ends holds a "P" to "SYSOP" and any "B" ("CR+LF");
//    for anything else it accepts.
// 3. Exactly one garbage character in a "P" accepts.
// 4. A 7PLUS marker accepts.
// 5. Swapped BIDs hold ("BID").
// Then the verdict is final.
//
// Each rule's test is a function here, so that --explain tells what the
// rules decide and not a copy of them.
#ifndef MSGSIEVE_ANALYSIS_HOLD_RULES_H_
#define MSGSIEVE_ANALYSIS_HOLD_RULES_H_

#include <cstdint>

#include "analysis/mail_stats.h"
#include "host/message_params.h"
#include "host/verdict.h"

namespace msgsieve {

// The TRun (adjacent pairs of "t", the run's length less one) at and above
// which rule 1 holds.
inline constexpr std::int64_t kTRunLimit = 5;

// Rule 1.
constexpr bool TRunHolds(std::int64_t t_run) {
  return t_run >= kTRunLimit;
}
// Rule 2: whom a body of only line ends holds.
bool OnlyLineEndsHold(const MessageParams& params);
// Rule 3.
bool OneGarbageCharAccepts(const MailStats& stats, const MessageParams& params);

void ApplyHoldRules(const MailStats& stats, const MessageParams& params, const SwapResult& swap,
                    Verdict& verdict);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_HOLD_RULES_H_
