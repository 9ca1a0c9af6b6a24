// The subject line of a hold notice: it names the held message, so that the
// sysop finds it in FBB's list (FBB gives a held message no number).
//
//   "HOLD: " type " " sender " > " recipient ": " reasons [": " title]
//
// type, sender and recipient are the command line's parameters 2 to 4,
// whole; reasons are the tags of the summary row's Errors column, trailing
// blanks dropped; title is the title FBB gave the message, when it is known
// (host/fbb_dirmes.h). The subject is cut to FBB's title length, 60
// characters, and every byte outside 0x20-0x7E becomes "?".
#ifndef MSGSIEVE_REPORTS_NOTICE_SUBJECT_H_
#define MSGSIEVE_REPORTS_NOTICE_SUBJECT_H_

#include <cstddef>
#include <string_view>

#include "base/bounded_string.h"
#include "host/message_params.h"

namespace msgsieve {

inline constexpr std::size_t kNoticeSubjectLength = 60;
using NoticeSubjectText = BoundedString<kNoticeSubjectLength>;

// The subject of a notice on the message of params, held for the reason
// tags; title is empty when FBB's title is not known.
NoticeSubjectText NoticeSubject(const MessageParams& params, std::string_view tags,
                                std::string_view title);

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_NOTICE_SUBJECT_H_
