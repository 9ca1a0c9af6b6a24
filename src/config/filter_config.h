// The configuration of a run: the BBS call, FBB's import file, the alarm mode
// and up to five recipients of hold notices and reports.
#ifndef MSGSIEVE_CONFIG_FILTER_CONFIG_H_
#define MSGSIEVE_CONFIG_FILTER_CONFIG_H_

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "config/config_words.h"

namespace msgsieve {

inline constexpr int kMaxEntries = 5;

struct NoticeEntry {
  BoundedString<10> To;
  BoundedString<10> HeldKeyword;    // "HELDMAIL": a hold notice for every held message
  BoundedString<10> ReportKeyword;  // "REPORT": the held-mail report
};

struct FilterConfig {
  BoundedString<6> BbsCall;
  BoundedString<50> ImportPath;
  BoundedString<10> AlarmMode;
  NoticeEntry Entries[kMaxEntries];  // entry n is Entries[n - 1]
  std::uint8_t EntryCount = 0;
  bool WantHeldNotice = false;
};

}  // namespace msgsieve

#endif  // MSGSIEVE_CONFIG_FILTER_CONFIG_H_
