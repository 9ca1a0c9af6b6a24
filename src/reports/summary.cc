/*
 * Writes a message's summary as text: table header, row, empty line and, for the owner's call, a
 * detail block. WriteSummary does the work on a file that is already open; the console and summary
 * file functions bind, open and close around it. The report row is filled on the way and stays
 * with the caller for later use. Results of the file operations go to EndRunOnError with a
 * CheckSite that tells which step was under way.
 */
#include "reports/summary.h"

#include "host/fbb_host.h"
#include "host/file_exists.h"

namespace msgsieve {

namespace {

// One detail line: label, value parts, line end.
struct DetailWriter {
  // Held by reference: the caller opens and closes the file.
  TextFile& out;
  CheckSite site;

  void Text(std::string_view s) { EndRunOnError(Write(out, s), site); }
  void Int(std::int64_t v) { EndRunOnError(WriteInt(out, v), site); }
  void End() { EndRunOnError(EndLine(out), site); }
  void Line(std::string_view label, std::int64_t v, std::string_view unit) {
    Text(label);
    Int(v);
    Text(unit);
    End();
  }
  void Line(std::string_view label, std::string_view v) {
    Text(label);
    Text(v);
    End();
  }
};

// row must be filled already, as its Errors field is printed near the end.
void WriteDetailBlock(const MessageParams& p, const MessageAnalysis& a, const ReportRow& row,
                      TextFile& out, CheckSite site) {
  const MailStats& s = a.stats;
  const Verdict& v = a.verdict;
  const SwapResult& swap = a.swap;
  DetailWriter w{out, site};
  w.End();
  w.Line("Mailnr..............: ", p.MailNr);
  w.Line("Mailtype............: ", p.Type);
  w.Line("From................: ", p.From);
  w.Line("To in FBB...........: ", p.To);
  w.Line("Mail contains 7+....: ", s.SevenPlus ? "YES" : "NO");
  w.Line("Total...............: ", s.TotalChars, " bytes");
  w.Line("Allatecken..........: ", s.AllChars, " bytes");
  w.Line("Garbage.............: ", s.GarbageChars, " bytes");
  w.Line("Ruttecken...........: ", s.BoxChars, " bytes");
  w.Line("Percent of Garbage..: ", s.GarbagePct, " %");
  w.Line("Return-tecken.......: ", s.CRChars, " bytes");
  w.Line("Radmatning..........: ", s.LFChars, " bytes");
  // The line appears only when the flag is set, so its absence stands for false.
  if (s.OnlyCrLf) {
    w.Text("Radretur............: ");
    EndRunOnError(WriteBool(out, s.OnlyCrLf), site);
    w.End();
  }
  w.Line("Antal R:rader.......: ", s.RLineCount, "");
  w.Line("Exitcode to FBB.....: ", v.ExitCode, "");
  // Starts at slot 1, while the row's tags start at slot 2: with an ErrorCount of 3, three texts
  // appear here but two tags in the row.
  for (int k = 1; k <= v.Errors.ErrorCount; ++k) {
    w.Text("Err_text #");
    w.Int(k);
    w.Line("         : ", Slot(v, k).Text);
  }
  w.Line("R_Bid_Swapp_Nr......: ", swap.SwapAt, "");
  w.Text("R_Bid_1.............: \"");
  // The indexes are used as they stand, even when SwapAt is 0. The row differs there: it shows
  // slot 1 and a blank instead.
  w.Text(BidSlot(a.bids, swap.Bid1Idx));
  w.Line("\", ", swap.Bid1Idx, "");
  w.Text("R_Bid_2.............: \"");
  w.Text(BidSlot(a.bids, swap.Bid2Idx));
  w.Line("\", ", swap.Bid2Idx, "");
  w.Line("Out10...............: ", row.Errors);
  w.Line("T_Count.............: ", s.TRun, "");
  w.End();
}

}  // namespace

void WriteTableHeader(TextFile& out, CheckSite site) {
  EndRunOnError(WriteLine(out, kTableHeader1), site);
  EndRunOnError(WriteLine(out, kTableHeader2), site);
}

void WriteSummary(const MessageParams& p, const MessageAnalysis& a, std::string_view bbs_call,
                  const NoticeEntry* recipient, ReportRow& row, TextFile& out, CheckSite site) {
  // Must come first: both BuildRowText and the detail block read the filled row.
  FillReportRow(p, a, row);
  WriteTableHeader(out, site);
  EndRunOnError(WriteLine(out, BuildRowText(row)), site);
  EndRunOnError(WriteLine(out, ""), site);
  // recipient is tested for null before its To is read. The console and summary file pass null, so
  // there bbs_call alone decides.
  if (bbs_call == kOwnerCall || (recipient != nullptr && Equal(recipient->To, kOwnerCall))) {
    WriteDetailBlock(p, a, row, out, site);
  }
}

// Opening, writing and closing each have their own site, so a failure can be told apart by step.
void WriteConsoleSummary(const MessageParams& p, const MessageAnalysis& a,
                         std::string_view bbs_call, ReportRow& row, TextFile& work) {
  Bind(work, "");
  EndRunOnError(Create(work), CheckSite::kConsoleOpen);
  WriteSummary(p, a, bbs_call, nullptr, row, work, CheckSite::kConsoleWrite);
  EndRunOnError(Close(work), CheckSite::kConsoleClose);
}

void AppendSummaryFile(const MessageParams& p, const MessageAnalysis& a, std::string_view bbs_call,
                       ReportRow& row, TextFile& work) {
  BindFbbFile(work, kSummaryFileName);
  // An existing file is opened for appending, which keeps the earlier summaries; Create is used
  // just for the first one.
  EndRunOnError(FbbFileExists(kSummaryFileName) ? OpenAppend(work) : Create(work),
                CheckSite::kSummaryFileOpen);
  WriteSummary(p, a, bbs_call, nullptr, row, work, CheckSite::kSummaryFileWrite);
  EndRunOnError(Close(work), CheckSite::kSummaryFileClose);
}

}  // namespace msgsieve
