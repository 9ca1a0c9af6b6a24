/*
 * Checks that files made by root are handed to the owner of the FBB directory, and that otherwise
 * nothing changes hands. FindFbbOwner decides from the current user and directory; GiveToFbbOwner
 * then applies that to an open descriptor.
 */
#include "host/fbb_owner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "test_support.h"

namespace msgsieve {
namespace {

using testing::ScratchDir;

constexpr uid_t kNobody = 65534;

TEST(FbbOwnerTest, RootGivesNewFilesToTheOwnerOfTheFbbDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  ScratchDir dir;
  // Must come before FindFbbOwner, which looks at the directory's owner. chown takes plain
  // numbers, so no such account need exist.
  ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
  const FbbOwner owner = FindFbbOwner();
  ASSERT_TRUE(owner.give);
  EXPECT_EQ(owner.uid, kNobody);
  EXPECT_EQ(owner.gid, kNobody);
  const std::string path = dir.File("HELDLOG.REP");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(GiveToFbbOwner(owner, fd), kIoOk);
  ::close(fd);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  // The console and devices are not the run's to give.
  const int null = ::open("/dev/null", O_WRONLY);
  EXPECT_EQ(GiveToFbbOwner(owner, null), kIoOk);
  ::close(null);
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
}

TEST(FbbOwnerTest, NothingIsGivenByAnotherUserOrInRootsOwnDirectory) {
  ScratchDir dir;
  if (::geteuid() == 0) {
    // Root running in a directory owned by root has no one to give files to.
    ASSERT_EQ(::chown(dir.path().c_str(), 0, 0), 0);
  }
  EXPECT_FALSE(FindFbbOwner().give);
}

}  // namespace
}  // namespace msgsieve
