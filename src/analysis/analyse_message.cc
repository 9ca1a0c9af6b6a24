#include "analysis/analyse_message.h"

#include "analysis/count_body_chars.h"
#include "analysis/extract_bids.h"
#include "analysis/find_seven_plus.h"
#include "analysis/garbage_check.h"
#include "analysis/open_message.h"
#include "analysis/scan_header.h"
#include "base/checked_io.h"
#include "base/io_error.h"

namespace msgsieve {

namespace {

void Rewind(TextFile& work, CheckSite site) {
  EndRunOnError(OpenRead(work), site);
}

}  // namespace

void AnalyseMessage(const MessageParams& p, bool log_rlines, RunChannels& io, MessageAnalysis& a) {
  TextFile& work = io.WorkFile;
  MailStats& s = a.stats;
  OpenMessage(p.Path, work, s);
  ExtractBids(work, io.LineBuffer, a.bids, a.swap);
  Rewind(work, CheckSite::kHeaderRewind);
  ScanHeader(work, io.LineBuffer, s, log_rlines ? &io.RLinesFile : nullptr);
  Rewind(work, CheckSite::kSevenPlusRewind);
  FindSevenPlus(work, io.LineBuffer, s);
  Rewind(work, CheckSite::kHeaderRewind);
  ScanHeader(work, io.LineBuffer, s, nullptr);
  if (CheckedAtEnd(work, CheckSite::kBodyRewind)) Rewind(work, CheckSite::kBodyRewind);
  CountBodyChars(work, s);
  EndRunOnError(Close(work), CheckSite::kMessageClose);
  GarbageTest(s, a.verdict);
}

}  // namespace msgsieve
