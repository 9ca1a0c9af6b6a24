#include "reports/summary.h"

#include "config/file_exists.h"
#include "core/fbb_host.h"
#include "core/run_state.h"

namespace msgsieve {

namespace {

// One detail line: label, value parts, line end.
struct DetailWriter {
  TextFile& out;
  CheckSite site;

  void Text(std::string_view s) { Check(Write(out, s), site); }
  void Int(std::int64_t v) { Check(WriteInt(out, v), site); }
  void End() { Check(EndLine(out), site); }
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

void WriteDetailBlock(RunState& rs, TextFile& out, CheckSite site) {
  const MailStats& s = rs.stats;
  const Verdict& v = rs.verdict;
  const SwapResult& swap = rs.swap;
  DetailWriter w{out, site};
  w.End();
  w.Line("Mailnr..............: ", rs.params.MailNr);
  w.Line("Mailtype............: ", rs.params.Type);
  w.Line("From................: ", rs.params.From);
  w.Line("To in FBB...........: ", rs.params.To);
  w.Line("Mail contains 7+....: ", s.SevenPlus ? "YES" : "NO");
  w.Line("Total...............: ", s.TotalChars, " bytes");
  w.Line("Allatecken..........: ", s.AllChars, " bytes");
  w.Line("Garbage.............: ", s.GarbageChars, " bytes");
  w.Line("Ruttecken...........: ", s.BoxChars, " bytes");
  w.Line("Percent of Garbage..: ", s.GarbagePct, " %");
  w.Line("Return-tecken.......: ", s.CRChars, " bytes");
  w.Line("Radmatning..........: ", s.LFChars, " bytes");
  if (s.OnlyCrLf) {
    w.Text("Radretur............: ");
    Check(WriteBool(out, s.OnlyCrLf), site);
    w.End();
  }
  w.Line("Antal R:rader.......: ", s.RLineCount, "");
  w.Line("Exitcode to FBB.....: ", v.ExitCode, "");
  for (int k = 1; k <= v.Errors.ErrorCount; ++k) {
    w.Text("Err_text #");
    w.Int(k);
    w.Line("         : ", Slot(v, k).Text);
  }
  w.Line("R_Bid_Swapp_Nr......: ", swap.SwapAt, "");
  w.Text("R_Bid_1.............: \"");
  w.Text(BidSlot(rs.bids, swap.Bid1Idx));
  w.Line("\", ", swap.Bid1Idx, "");
  w.Text("R_Bid_2.............: \"");
  w.Text(BidSlot(rs.bids, swap.Bid2Idx));
  w.Line("\", ", swap.Bid2Idx, "");
  w.Line("Out10...............: ", rs.row.Errors);
  w.Line("T_Count.............: ", s.TRun, "");
  w.End();
}

}  // namespace

void WriteEmptyLine(TextFile& out, CheckSite site) {
  Check(WriteLine(out, ""), site);
}

void WriteTableHeader(TextFile& out, CheckSite site) {
  Check(WriteLine(out, kTableHeader1), site);
  Check(WriteLine(out, kTableHeader2), site);
}

void WriteSummary(RunState& rs, TextFile& out, const NoticeEntry* recipient, CheckSite site) {
  FillReportRow(rs);
  rs.row_text = BuildRowText(rs.row);
  WriteTableHeader(out, site);
  Check(WriteLine(out, rs.row_text), site);
  WriteEmptyLine(out, site);
  if (Equal(rs.config.BbsCall, kOwnerCall) ||
      (recipient != nullptr && Equal(recipient->To, kOwnerCall))) {
    WriteDetailBlock(rs, out, site);
  }
}

void WriteConsoleSummary(RunState& rs) {
  Bind(rs.WorkFile, "");
  Check(Create(rs.WorkFile), CheckSite::kConsoleOpen);
  WriteSummary(rs, rs.WorkFile, nullptr, CheckSite::kConsoleWrite);
  Check(Close(rs.WorkFile), CheckSite::kConsoleClose);
}

void AppendSummaryFile(RunState& rs) {
  BindFbbFile(rs.WorkFile, kSummaryFileName);
  Check(FbbFileExists(kSummaryFileName) ? OpenAppend(rs.WorkFile) : Create(rs.WorkFile),
        CheckSite::kSummaryFileOpen);
  WriteSummary(rs, rs.WorkFile, nullptr, CheckSite::kSummaryFileWrite);
  Check(Close(rs.WorkFile), CheckSite::kSummaryFileClose);
}

}  // namespace msgsieve
