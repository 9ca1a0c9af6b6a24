/*
 * Decides from a filled FilterConfig whether the default notice or a report has a recipient.
 */
#include "config/notice_recipients.h"

namespace msgsieve {

bool SendsDefaultNotice(const FilterConfig& c) {
  if (c.WantHeldNotice) return false;
  for (std::string_view bbs : kDefaultNoticeBoards) {
    if (Equal(c.BbsCall, bbs)) return true;
  }
  return false;
}

bool AnyReportRecipient(const FilterConfig& c) {
  // The second bound keeps i inside Entries whatever EntryCount holds.
  for (int i = 0; i < c.EntryCount && i < kMaxEntries; ++i) {
    if (Equal(c.Entries[i].ReportKeyword, kReportKeyword)) return true;
  }
  return false;
}

}  // namespace msgsieve
