// The analysis of one message: the passes over the message file in their
// fixed order. The hold rules (analysis/hold_rules.h) then decide.
//
// BIDs first (with a rewind of their own), the header scan, the 7PLUS search
// over the whole file, the header scan again to find the body, the character
// count of the body and the garbage test; the file is closed before the hold
// rules decide.
#ifndef MSGSIEVE_ANALYSIS_ANALYSE_MESSAGE_H_
#define MSGSIEVE_ANALYSIS_ANALYSE_MESSAGE_H_

#include "analysis/mail_stats.h"
#include "host/message_params.h"
#include "host/run_channels.h"

namespace msgsieve {

// Reads the message file through io.WorkFile and io.LineBuffer; with
// log_rlines, the first header scan appends the header lines to the R:-line
// log through io.RLinesFile. Expects analysis.verdict initialised.
void AnalyseMessage(const MessageParams& params, bool log_rlines, RunChannels& io,
                    MessageAnalysis& analysis);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_ANALYSE_MESSAGE_H_
