/*
 * Checks the subject line built from a message's type, sender, recipient, hold reasons and title.
 * The table covers joining the parts, dropping blanks after the reasons, replacing bytes such as
 * \xe9 and CR by a question mark, and cutting the result to its greatest length.
 */
#include "reports/notice_subject.h"

#include <gtest/gtest.h>

#include <string>

namespace msgsieve {
namespace {

MessageParams Params(const char* type, const char* from, const char* to) {
  MessageParams p;
  Assign(p.Type, type);
  Assign(p.From, from);
  // To is left unset, so the name after the > has to come from Recipient.
  Assign(p.Recipient, to);
  return p;
}

TEST(NoticeSubjectTest, NamesTheMessageAndItsReasons) {
  struct Case {
    const char* type;
    const char* from;
    const char* to;
    const char* tags;
    const char* title;
    const char* subject;
  } cases[] = {
      {"B", "QQ9ZZZ", "ALL", "Garbage, BID", "", "HOLD: B QQ9ZZZ > ALL: Garbage, BID"},
      {"B", "QQ9ZZZ", "ALL", "tttt   ", "", "HOLD: B QQ9ZZZ > ALL: tttt"},
      {"P", "QQ9ZZZ", "SYSOP", "CR+LF", "Hello", "HOLD: P QQ9ZZZ > SYSOP: CR+LF: Hello"},
      {"B", "QQ9\xe9ZZ", "ALL", "BID", "caf\xe9\r", "HOLD: B QQ9?ZZ > ALL: BID: caf??"},
      {"B", "QQ9ZZZ-15@QQ9ZZZ.#QQ.EU.ALL.SOME.VERY.LONG.ROUTE", "ALL", "tttt", "",
       "HOLD: B QQ9ZZZ-15@QQ9ZZZ.#QQ.EU.ALL.SOME.VERY.LONG.ROUTE > A"},
      {"B", "QQ9ZZZ", "ALL", "Garbage", "7PLUS QQPROG.ZIP part 2 of 3, a title of sixty",
       "HOLD: B QQ9ZZZ > ALL: Garbage: 7PLUS QQPROG.ZIP part 2 of 3,"},
  };
  for (const Case& c : cases) {
    // An empty title adds no colon after the reasons. The two rows that are cut both end at 60
    // characters, one inside the recipient and one inside the title.
    const auto s = NoticeSubject(Params(c.type, c.from, c.to), c.tags, c.title);
    EXPECT_EQ(std::string(s.View()), c.subject);
    EXPECT_LE(s.length, kNoticeSubjectLength);
  }
}

}  // namespace
}  // namespace msgsieve
