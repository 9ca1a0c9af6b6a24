// Opening channels as root: no write goes through a symbolic link that root
// does not own, a link of root's own is followed, and reading is as before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text_file.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

constexpr uid_t kNobody = 65534;

struct LinkCase {
  const char* name;
  uid_t link_owner;
  bool written;  // the write reaches the file the link points at
};

class RootLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(RootLinkTest, WritesFollowOnlyRootsLinks) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const LinkCase& c = GetParam();
  ScratchDir dir;
  const std::string victim = dir.File("victim");
  const std::string link = dir.File("mail.in");
  WriteFile(victim, "root's own\r\n");
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);

  using OpenFn = int (*)(TextFile&);
  for (OpenFn open : {static_cast<OpenFn>(OpenAppend), static_cast<OpenFn>(CreateForAppend),
                      static_cast<OpenFn>(Create)}) {
    static TextFile f;
    Bind(f, link);
    const int code = open(f);
    if (c.written) {
      ASSERT_EQ(code, kIoOk) << c.name;
      ASSERT_EQ(Close(f), kIoOk);
    } else {
      EXPECT_NE(code, kIoOk) << c.name;
    }
  }
  // The held-mail log and the import file are appended to only when they
  // are there: another user's link counts as not there.
  static TextFile log;
  Bind(log, link);
  bool opened = false, holds_nothing = false;
  ASSERT_EQ(OpenAppendIfRegular(log, &opened, &holds_nothing), kIoOk) << c.name;
  EXPECT_EQ(opened, c.written) << c.name;
  if (opened) {
    ASSERT_EQ(Close(log), kIoOk);
  }
  if (!c.written) {
    EXPECT_EQ(ReadFile(victim), "root's own\r\n") << c.name;
  }

  // Reading is not a way to turn the run against the board: it follows.
  static TextFile in;
  Bind(in, link);
  EXPECT_EQ(OpenRead(in), kIoOk) << c.name;
  EXPECT_EQ(Close(in), kIoOk);
}

INSTANTIATE_TEST_SUITE_P(Links, RootLinkTest,
                         ::testing::Values(LinkCase{"another user's link", kNobody, false},
                                           LinkCase{"root's own link", 0, true}));

}  // namespace
}  // namespace msgsieve
