// The five hold rules, applied once each in a fixed order after the garbage
// test; a later rule may undo what an earlier one decided, and reasons once
// added stay in the list.
//
// 1. A t-run of 5 or more holds ("tttt").
// 2. A body of only line ends holds a "P" to "SYSOP" and any "B" ("CR+LF");
//    for anything else it accepts.
// 3. Exactly one garbage character in a "P" accepts.
// 4. A 7PLUS marker accepts.
// 5. Swapped BIDs hold ("BID").
// Then the verdict is final.
#ifndef MSGSIEVE_ANALYSIS_HOLD_RULES_H_
#define MSGSIEVE_ANALYSIS_HOLD_RULES_H_

#include "analysis/mail_stats.h"
#include "host/message_params.h"
#include "host/verdict.h"

namespace msgsieve {

void ApplyHoldRules(const MailStats& stats, const MessageParams& params, const SwapResult& swap,
                    Verdict& verdict);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_HOLD_RULES_H_
