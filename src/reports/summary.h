// The summary of a filter run: the two table header lines, the row, an empty
// line and, for the owner, the detail block with every counter and flag of
// the analysis.
//
// The detail block is written when BbsCall is QQ0AAA, or when the summary is
// part of a hold notice to QQ0AAA. The console gets the summary on every
// filter run; on the owner's BBS it is also appended to "c:\FBB\MSGSIEVE.RPT".
#ifndef MSGSIEVE_REPORTS_SUMMARY_H_
#define MSGSIEVE_REPORTS_SUMMARY_H_

#include "core/io_error.h"

namespace msgsieve {

struct RunState;
struct TextFile;
struct NoticeEntry;

void WriteEmptyLine(TextFile& out, CheckSite site);
void WriteTableHeader(TextFile& out, CheckSite site);

// The whole summary on out; recipient is the entry of the hold notice being
// written, or null.
void WriteSummary(RunState& rs, TextFile& out, const NoticeEntry* recipient, CheckSite site);

void WriteConsoleSummary(RunState& rs);
void AppendSummaryFile(RunState& rs);

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_SUMMARY_H_
