/*
 * Checks which paths FileExists accepts, with and without wildcards, and the name matching of
 * WildcardMatch on its own. The fixture builds one small tree holding each kind of entry, and the
 * tables name paths below it. Only regular files count, reached directly or through links;
 * directories, devices, a FIFO and dead links do not. A wildcard may stand in any component of the
 * path.
 */
#include "host/file_exists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "test_support.h"

namespace msgsieve {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

// a.txt, .hidden, sub/inner.log, an empty directory, a FIFO and symbolic
// links to a file, to a directory and to nothing.
class FileExistsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.File("a.txt"), "a");
    WriteFile(dir_.File(".hidden"), "h");
    ASSERT_EQ(::mkdir(dir_.File("sub").c_str(), 0755), 0);
    WriteFile(dir_.File("sub/inner.log"), "i");
    ASSERT_EQ(::mkdir(dir_.File("empty").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir_.File("fifo").c_str(), 0644), 0);
    // Link targets are relative to the link's own directory, so they hold wherever the scratch
    // directory is made.
    ASSERT_EQ(::symlink("a.txt", dir_.File("link").c_str()), 0);
    ASSERT_EQ(::symlink("sub", dir_.File("dirlink").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", dir_.File("dead").c_str()), 0);
  }
  std::string Path(const std::string& rest) const { return dir_.File(rest); }

  ScratchDir dir_;
};

struct ExistsCase {
  const char* path;  // below the scratch directory
  bool exists;
};

TEST_F(FileExistsTest, PlainPaths) {
  // Links are followed: "link" ends at a file and counts, "dirlink" ends at a directory and does
  // not, yet it may lead to a file below it.
  const ExistsCase cases[] = {
      {"a.txt", true},
      {".hidden", true},
      {"sub/inner.log", true},
      {"link", true},
      {"missing", false},
      {"sub", false},
      {"dirlink", false},
      {"dead", false},
      {"fifo", false},
      {"nodir/a.txt", false},
      {"a.txt/x", false},
      {"sub/", false},
      {"dirlink/inner.log", true},
      {"sub//inner.log", true},
      {"A.TXT", false},
  };
  for (const ExistsCase& c : cases) EXPECT_EQ(FileExists(Path(c.path)), c.exists) << c.path;
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists("/dev/null"));
}

TEST_F(FileExistsTest, Wildcards) {
  // A match counts only if it is a file: "emp*" finds just a directory, and "d*" just dirlink and
  // dead. Unlike in a shell, a star also takes a leading dot, so "*hidden" finds .hidden.
  const ExistsCase cases[] = {
      {"*.txt", true},         {"?.txt", true},    {"??.txt", false},
      {"a.*", true},           {"*", true},        {"a*t", true},
      {"*.log", false},        {"sub/*", true},    {"s?b/inner.log", true},
      {"*/inner.log", true},   {"*/*.log", true},  {"s*/x*", false},
      {"nodir*/a.txt", false}, {"nodir/*", false}, {"emp*", false},
      {"empty/*", false},      {"fif?", false},    {"dea*", false},
      {"*hidden", true},       {".h*", true},      {"d*", false},
      {"d*/inner.*", true},    {"*.txt/*", false}, {"sub//*.log", true},
  };
  for (const ExistsCase& c : cases) EXPECT_EQ(FileExists(Path(c.path)), c.exists) << c.path;
}

TEST_F(FileExistsTest, RelativePathsStartAtTheCurrentDirectory) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  // The current directory belongs to the whole process, so the results are stored first and
  // checked only after it has been restored.
  const bool plain = FileExists("a.txt"), wild = FileExists("*.txt"),
             below = FileExists("s*/inner.log"), none = FileExists("*.log");
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_TRUE(plain);
  EXPECT_TRUE(wild);
  EXPECT_TRUE(below);
  EXPECT_FALSE(none);
}

TEST_F(FileExistsTest, PathIsUsedWhole) {
  // A file at the first 79 characters is no decoy for a longer path.
  const std::string name79 = Path(std::string(79 - Path("").size(), 'f'));
  WriteFile(name79, "x");
  EXPECT_FALSE(FileExists(name79 + "/whatever/follows"));
  // Cut at 79 characters this pattern would end in "?" and match the file; used whole, it asks for
  // four more characters.
  EXPECT_FALSE(FileExists(name79.substr(0, 78) + "?" + "more"));
  const std::string name200 = Path(std::string(200 - Path("").size(), 'g'));
  WriteFile(name200, "x");
  EXPECT_TRUE(FileExists(name200));
  EXPECT_TRUE(FileExists(name200.substr(0, 150) + "*"));
}

struct MatchCase {
  const char* pattern;
  const char* name;
  bool match;
};

TEST(WildcardMatchTest, StarAndQuestionMark) {
  // "*ab" on "aab" needs a second try: with the star empty, b meets the second a, so the star must
  // take the first a. The pattern has to cover the whole name, hence "a*b" fails on "abc", and
  // "*.*" needs a real dot. Case counts here, unlike in the lookup of the fixed FBB names.
  const MatchCase cases[] = {
      {"*", "", true},
      {"*", ".profile", true},
      {"?", "", false},
      {"?", ".", true},
      {"a*", "a", true},
      {"*a", "ba", true},
      {"a*b*c", "axxbyybzc", true},
      {"a*b", "abc", false},
      {"*?*", "x", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*.*", "abc", false},
      {"**x", "x", true},
      {"*ab", "aab", true},
      {"abc", "ABC", false},
      {"m_*.mes", "m_012345.mes", true},
      {"m_*.mes", "m_012345.mesx", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
  }
}

}  // namespace
}  // namespace msgsieve
