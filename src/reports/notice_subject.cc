/*
 * Builds the subject of a hold notice piece by piece in a fixed-size string, dropping what does
 * not fit. The title goes last, so it is the first to be cut: type "P", sender "A", recipient "B"
 * and tags "X " give "HOLD: P A > B: X".
 */
#include "reports/notice_subject.h"

namespace msgsieve {

namespace {

// Adds text to the subject as far as it has room.
void Add(NoticeSubjectText& s, std::string_view text) {
  for (char c : text) {
    if (s.length >= kNoticeSubjectLength) return;
    const unsigned char b = static_cast<unsigned char>(c);
    s.chars[s.length++] = b >= 0x20 && b <= 0x7E ? c : '?';
  }
}

}  // namespace

NoticeSubjectText NoticeSubject(const MessageParams& p, std::string_view tags,
                                std::string_view title) {
  while (!tags.empty() && tags.back() == ' ') tags.remove_suffix(1);
  NoticeSubjectText s;
  Add(s, "HOLD: ");
  Add(s, p.Type);
  Add(s, " ");
  Add(s, p.From);
  Add(s, " > ");
  Add(s, p.Recipient);
  Add(s, ": ");
  Add(s, tags);
  if (!title.empty()) {
    Add(s, ": ");
    Add(s, title);
  }
  return s;
}

}  // namespace msgsieve
