#include "base/join_path.h"

#include <gtest/gtest.h>

#include <string>

namespace msgsieve {
namespace {

TEST(JoinPathTest, OneSlashBetweenDirectoryAndName) {
  struct {
    const char* dir;
    const char* want;
  } const cases[] = {
      {"/var/ax25/fbb", "/var/ax25/fbb/dirmes.sys"},
      {"/var/ax25/fbb/", "/var/ax25/fbb/dirmes.sys"},
      {"/", "/dirmes.sys"},
      {"", "/dirmes.sys"},
      {"fbb", "fbb/dirmes.sys"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    char out[64];
    ASSERT_TRUE(JoinPath(c.dir, "dirmes.sys", out, sizeof out));
    EXPECT_STREQ(out, c.want);
  }
}

// A path that does not fit, its NUL counted, leaves out as it was.
TEST(JoinPathTest, APathThatDoesNotFitIsNotWritten) {
  char out[13] = "untouched";
  // "/dir/name.txt" takes 14 bytes with its NUL.
  EXPECT_FALSE(JoinPath("/dir", "name.txt", out, sizeof out));
  EXPECT_STREQ(out, "untouched");
  char fits[14];
  EXPECT_TRUE(JoinPath("/dir", "name.txt", fits, sizeof fits));
  EXPECT_STREQ(fits, "/dir/name.txt");
}

}  // namespace
}  // namespace msgsieve
