#include "host/message_params.h"

#include <gtest/gtest.h>

namespace msgsieve {
namespace {

TEST(MessageParamsTest, TakesTheParametersAndShowsNoMessageNumber) {
  // FBB's own paths on Linux: characters 21 to 26 hold a piece of a
  // directory name, never the number the message will get.
  const char* paths[] = {"/var/ax25/fbb/binmail/temp.02", "/var/ax25/fbb/mail/mail3/m_000103.mes",
                         "/var/lib/ax25/fbb/mail/temp.11", "x/012345678901234567012345.mes"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    const char* argv[] = {"m_filter", path, "B", "QQ9ZZZ", "QQ0SYSOP", "0"};
    MessageParams p;
    FillMessageParams(ParseCommandLine(6, argv), p);
    EXPECT_EQ(p.Path.View(), path);
    EXPECT_EQ(p.Type.View(), "B");
    EXPECT_EQ(p.From.View(), "QQ9ZZZ");
    EXPECT_EQ(p.Recipient.View(), "QQ0SYSOP");
    EXPECT_EQ(p.To.View(), "QQ0SYS");
    EXPECT_EQ(p.MailNr.View(), "");
  }
}

}  // namespace
}  // namespace msgsieve
