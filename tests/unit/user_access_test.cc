/*
 * Checks how access rights are worked out for a user who need not be the one running the tests.
 * ModePermits is given file facts and user ids made up in a table, so no files or special rights
 * are needed. The parsers for passwd and group lines get literal text, and the group scanner is
 * fed one byte at a time. Only LookUpUser depends on the accounts of the machine.
 */
#include "check/user_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace msgsieve {
namespace {

// Stores the primary group in the group list as well as in gid: User(1000, 1000, {20}) has the two
// groups 1000 and 20. It relies on a new UserIds starting with group_count 0.
UserIds User(uid_t uid, gid_t gid, std::initializer_list<gid_t> more = {}) {
  UserIds u;
  u.uid = uid;
  u.gid = gid;
  u.groups[u.group_count++] = gid;
  for (gid_t g : more) u.groups[u.group_count++] = g;
  return u;
}

// One permission question: want is a mask of R_OK, W_OK and X_OK, and every bit in it must be
// granted for allowed to be true.
struct ModeCase {
  const char* what;
  FileFacts file;
  UserIds user;
  int want;
  bool allowed;
};

TEST(UserAccessTest, ModePermits) {
  const UserIds fbb = User(1000, 1000, {20});
  const mode_t dir = S_IFDIR, file = S_IFREG;
  // The files belong to the user, to one of the user's groups, or to neither, which selects the
  // class of mode bits that counts. With 0646 and group 20 the group digit 4 decides, so writing
  // is refused although others may write.
  const ModeCase cases[] = {
      {"owner may write", {1000, 1000, file | 0644}, fbb, W_OK, true},
      {"owner bits without w", {1000, 1000, file | 0444}, fbb, W_OK, false},
      // The owner's bits alone count for the owner, even where the group's
      // or the others' would allow.
      {"owner class is exclusive", {1000, 1000, file | 0466}, fbb, W_OK, false},
      {"primary group", {0, 1000, file | 0664}, fbb, R_OK | W_OK, true},
      {"supplementary group", {0, 20, file | 0664}, fbb, W_OK, true},
      {"group class is exclusive", {0, 20, file | 0646}, fbb, W_OK, false},
      {"other", {0, 0, file | 0646}, fbb, W_OK, true},
      {"other without w", {0, 0, file | 0644}, fbb, W_OK, false},
      {"directory create needs w and x", {1000, 1000, dir | 0600}, fbb, W_OK | X_OK, false},
      {"directory search", {0, 0, dir | 0711}, fbb, X_OK, true},
      {"directory without search", {0, 0, dir | 0700}, fbb, X_OK, false},
      {"root writes a read-only file", {1000, 1000, file | 0444}, User(0, 0), W_OK, true},
      {"root searches any directory", {1000, 1000, dir | 0700}, User(0, 0), X_OK, true},
      {"root runs no file without x", {1000, 1000, file | 0644}, User(0, 0), X_OK, false},
      {"root runs a file with any x", {1000, 1000, file | 0754}, User(0, 0), X_OK, true},
  };
  for (const ModeCase& c : cases) {
    EXPECT_EQ(ModePermits(c.file, c.user, c.want), c.allowed) << c.what;
  }
}

TEST(UserAccessTest, PasswdAndGroupLines) {
  std::string_view name;
  uid_t uid = 1;
  gid_t gid = 1;
  EXPECT_TRUE(ParsePasswdLine("fbb:x:1000:1001:FBB,,,:/var/ax25:/bin/sh", &name, &uid, &gid));
  EXPECT_EQ(name, "fbb");
  EXPECT_EQ(uid, 1000u);
  EXPECT_EQ(gid, 1001u);
  EXPECT_TRUE(ParsePasswdLine("nobody:x:65534:65534:nobody:/nonexistent:", &name, &uid, &gid));
  EXPECT_EQ(uid, 65534u);
  // The refused lines lack the group id, have a letter inside a number, or have an empty name;
  // "+::::" is a compatibility entry without ids.
  for (const char* bad : {"", "# comment", "fbb:x:1000", "fbb:x:10a0:1:", ":x:1:1:", "+::::"}) {
    EXPECT_FALSE(ParsePasswdLine(bad, &name, &uid, &gid)) << bad;
  }
}

// A group line taken byte by byte: its group when it names the user.
bool GroupOf(std::string_view line, std::string_view name, gid_t* gid) {
  GroupLineScan scan;
  StartGroupLine(scan);
  for (char c : line) TakeGroupByte(scan, c, name);
  // The last member has no comma after it, so whether it matches can only be settled once the line
  // ends.
  const bool member = EndGroupLine(scan, name);
  *gid = scan.gid;
  return member;
}

TEST(UserAccessTest, GroupLines) {
  gid_t gid = 0;
  EXPECT_TRUE(GroupOf("dialout:x:20:fbb,pi", "fbb", &gid));
  EXPECT_EQ(gid, 20u);
  EXPECT_TRUE(GroupOf("dialout:x:20:fbb,pi", "pi", &gid));
  // Names must match whole: neither the longer "fbbx" nor the shorter "fb" makes fbb a member.
  EXPECT_FALSE(GroupOf("dialout:x:20:fbbx,pi", "fbb", &gid));
  EXPECT_FALSE(GroupOf("dialout:x:20:fb,pi", "fbb", &gid));
  // The group's own name does not count, only its member list, which is empty here.
  EXPECT_FALSE(GroupOf("fbb:x:1001:", "fbb", &gid));
  EXPECT_FALSE(GroupOf("old:x:30", "fbb", &gid));
  EXPECT_FALSE(GroupOf("broken:x::fbb", "fbb", &gid));
  EXPECT_FALSE(GroupOf(":x:20:fbb", "fbb", &gid));
  EXPECT_FALSE(GroupOf("bad:x:2a:fbb", "fbb", &gid));
  EXPECT_FALSE(GroupOf("dialout:x:20:fbb", "", &gid));
  // A member list of any length: the user at the end of a 10,000-byte line.
  std::string members;
  for (int i = 0; members.size() < 10000; ++i) members += "user" + std::to_string(i) + ",";
  EXPECT_TRUE(GroupOf("big:x:4242:" + members + "fbb", "fbb", &gid));
  EXPECT_EQ(gid, 4242u);
  // Same long line, but its last member is one letter too long, so a match on the first letters
  // would show.
  EXPECT_FALSE(GroupOf("big:x:4242:" + members + "fbbb", "fbb", &gid));
}
// root is in every passwd; nobody in Debian's.
TEST(UserAccessTest, LookUpUser) {
  UserIds u;
  ASSERT_TRUE(LookUpUser("root", u));
  EXPECT_EQ(u.uid, 0u);
  EXPECT_EQ(u.name.View(), "root");
  EXPECT_GE(u.group_count, 1);
  EXPECT_FALSE(LookUpUser("no-such-user-here", u));
  EXPECT_FALSE(LookUpUser("", u));
}

}  // namespace
}  // namespace msgsieve
