#include "reports/import_message.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace msgsieve {
namespace {

using testing::NewChannel;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

const std::string kOurs = "SP QQ0SYS < QQ0BBB\r\nSubject\r\n /EX body\r\n/EX\r\n";

// One message: the send line, the subject, the body escaped, the end line;
// after another writer's last line without its line end it starts on a
// line of its own; an import file is never emptied, and one that is missing
// is made.
TEST(ImportMessageTest, AMessageStartsOnALineOfItsOwn) {
  struct {
    const char* what;
    std::string before;  // "-": no import file
    std::string after;
  } const cases[] = {
      {"no import file", "-", kOurs},
      {"an empty one", "", kOurs},
      {"after a whole message", "SP A < B\r\nS\r\n/EX\r\n", "SP A < B\r\nS\r\n/EX\r\n" + kOurs},
      {"after LF line ends", "SP A < B\nS\n/EX\n", "SP A < B\nS\n/EX\n" + kOurs},
      {"after /EX without its line end", "SP A < B\r\nS\r\n/EX",
       "SP A < B\r\nS\r\n/EX\r\n" + kOurs},
      {"after a lone CR", "SP A < B\r\nS\r\n/EX\r", "SP A < B\r\nS\r\n/EX\r\r\n" + kOurs},
      {"after an end-of-file mark", "SP A < B\r\nS\r\n/EX\032", "SP A < B\r\nS\r\n/EX\r\n" + kOurs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (c.before != "-") WriteFile(dir.File("mail.in"), c.before);
    auto out = NewChannel("");
    ASSERT_EQ(OpenImportFile(*out, dir.File("mail.in")), 0);
    ImportLock lock;
    BeginImportMessage(*out, lock, "QQ0SYS", "QQ0BBB", "Subject", CheckSite::kNoticeWrite);
    ASSERT_EQ(WriteLine(*out, "/EX body"), 0);
    EndImportMessage(*out, CheckSite::kNoticeWrite);
    ASSERT_EQ(Close(*out), 0);
    EXPECT_EQ(ReadFile(dir.File("mail.in")), c.after);
  }
}

}  // namespace
}  // namespace msgsieve
