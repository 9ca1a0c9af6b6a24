// Facts about the board for --check: paths put together from a directory
// and a file name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "check/check_facts.h"
#include "check/gather_facts.h"

namespace msgsieve {
namespace {

// A directory name longer than any path the system takes gives no path at
// all, never a cut one that might name another file (nor a read past the
// joined text).
TEST(GatherBoardTest, ADirectoryTooLongForAPathNamesNoFile) {
  auto facts = std::make_unique<CheckFacts>();
  const std::string dir = "/" + std::string(kMaxPath + 10, 'd');
  GatherFbbUsers(dir.c_str(), *facts);
  EXPECT_STREQ(facts->users.file.text, "");
  EXPECT_FALSE(facts->users.read);
  GatherFbbUsers("/nonexistent-board", *facts);
  EXPECT_STREQ(facts->users.file.text, "/nonexistent-board/inf.sys");
}

}  // namespace
}  // namespace msgsieve
