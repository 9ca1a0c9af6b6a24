// Who gets what under a configuration: the rule for hold notices when no
// entry asks for them, and whether anybody gets notices and reports at all.
#ifndef MSGSIEVE_CONFIG_NOTICE_RECIPIENTS_H_
#define MSGSIEVE_CONFIG_NOTICE_RECIPIENTS_H_

#include <string_view>

#include "config/filter_config.h"
#include "host/fbb_host.h"

namespace msgsieve {

// Boards that send one notice to the owner when no entry asks for notices.
inline constexpr std::string_view kDefaultNoticeBoards[] = {"QQ0BBB", "QQ0CCC", kOwnerCall};

// True when a held message brings the one notice to QQ0AAA: no entry is
// marked HELDMAIL and the BBS call is one of kDefaultNoticeBoards.
bool SendsDefaultNotice(const FilterConfig& config);

// True when a held message brings a notice to anybody.
inline bool AnyNoticeRecipient(const FilterConfig& config) {
  return config.WantHeldNotice || SendsDefaultNotice(config);
}

// True when an entry is marked REPORT.
bool AnyReportRecipient(const FilterConfig& config);

}  // namespace msgsieve

#endif  // MSGSIEVE_CONFIG_NOTICE_RECIPIENTS_H_
