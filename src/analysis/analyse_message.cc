#include "analysis/analyse_message.h"

#include "analysis/count_body_chars.h"
#include "analysis/extract_bids.h"
#include "analysis/garbage_check.h"
#include "analysis/open_message.h"
#include "analysis/scan_header.h"
#include "base/checked_io.h"
#include "base/io_error.h"

namespace msgsieve {

namespace {

void Rewind(TextFile& work, CheckSite site) {
  EndRunOnError(RewindRead(work), site);
}

}  // namespace

void AnalyseMessage(const MessageParams& p, bool log_rlines, RunChannels& io, MessageAnalysis& a,
                    const AnalysisSettings& settings) {
  TextFile& work = io.WorkFile;
  MailStats& s = a.stats;
  OpenMessage(p.Path, work, s);
  ExtractBids(work, io.LineBuffer, a.bids, a.swap);
  Rewind(work, CheckSite::kHeaderRewind);
  ScanHeader(work, io.LineBuffer, s, log_rlines ? &io.RLinesFile : nullptr);
  // The header scan looked at the header lines for a 7PLUS marker; the body
  // pass looks at the rest. When the scan read the whole text, the body is
  // the whole file, and the pass looks at all of it.
  if (CheckedAtEnd(work, CheckSite::kBodyRewind)) Rewind(work, CheckSite::kBodyRewind);
  BodyPass pass;
  pass.utf8_text = settings.utf8_text;
  pass.find_marker = !s.SevenPlus;
  CountBodyChars(work, s, pass);
  EndRunOnError(Close(work), CheckSite::kMessageClose);
  GarbageTest(s, a.verdict, GarbageLimitOf(settings.garbage_limit));
}

}  // namespace msgsieve
