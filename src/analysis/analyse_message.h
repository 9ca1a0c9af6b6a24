// The analysis of one message: the passes over the message file in their
// fixed order. The hold rules (analysis/hold_rules.h) then decide.
//
// BIDs first (with a rewind of their own), the header scan, which leaves
// the file where the body begins and looks at the header lines for a 7PLUS
// marker, then one pass over the body that counts its characters and looks
// for the marker in the rest of the file, and the garbage test; the file
// is closed before the hold rules decide.
#ifndef MSGSIEVE_ANALYSIS_ANALYSE_MESSAGE_H_
#define MSGSIEVE_ANALYSIS_ANALYSE_MESSAGE_H_

#include "analysis/mail_stats.h"
#include "host/message_params.h"
#include "host/run_channels.h"

namespace msgsieve {

// What a board's settings change in the analysis; the defaults are the
// analysis without settings.
struct AnalysisSettings {
  bool utf8_text = false;  // the text is UTF-8 (analysis/utf8_chars.h)
  int garbage_limit = 0;   // the board's garbage limit, 1 to 100; 0: none
};

// Reads the message file through io.WorkFile and io.LineBuffer; with
// log_rlines, the header scan appends the header lines to the R:-line log
// through io.RLinesFile. Expects analysis.verdict initialised.
void AnalyseMessage(const MessageParams& params, bool log_rlines, RunChannels& io,
                    MessageAnalysis& analysis, const AnalysisSettings& settings = {});

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_ANALYSE_MESSAGE_H_
