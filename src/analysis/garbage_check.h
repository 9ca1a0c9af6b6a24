// The garbage test: the garbage percentage among the garbage and ordinary
// characters holds the message at 10 or more; a body of nothing but CR and
// LF sets OnlyCrLf.
#ifndef MSGSIEVE_ANALYSIS_GARBAGE_CHECK_H_
#define MSGSIEVE_ANALYSIS_GARBAGE_CHECK_H_

#include "analysis/mail_stats.h"
#include "host/verdict.h"

namespace msgsieve {

// Sets GarbagePct and OnlyCrLf from the counters, and holds or clears the
// verdict by the percentage.
void GarbageTest(MailStats& stats, Verdict& verdict);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_GARBAGE_CHECK_H_
