/*
 * Covers the way from a fixed DOS name to a file in the FBB directory, and the keeping open of
 * handles 0 to 2. The directory part of the DOS name is dropped and the rest is looked up in the
 * directory that MSGSIEVE_FBB_DIR names, in any case of letters. ScratchDir points that variable
 * at itself, so each test makes its ScratchDir first and changes the variable only afterwards.
 * Channels get their path from BindFbbFile and keep it until the next bind.
 */
#include "host/fbb_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/text_file.h"
#include "host/file_exists.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

std::string Resolve(std::string_view dos_name) {
  char out[kMaxPath];
  EXPECT_TRUE(ResolveFbbFile(dos_name, out, sizeof out)) << dos_name;
  return out;
}

TEST(FbbHostTest, DirectoryComesFromTheEnvironmentUnlessEmpty) {
  ScratchDir dir;
  EXPECT_EQ(std::string(FbbDirectory()), dir.path());

  ::unsetenv("MSGSIEVE_FBB_DIR");
  const std::string fallback = FbbDirectory();
  EXPECT_FALSE(fallback.empty());
  EXPECT_EQ(fallback[0], '/');
  ::setenv("MSGSIEVE_FBB_DIR", "", 1);
  // An empty value counts as unset; taken literally it would put the files in the root directory.
  EXPECT_EQ(std::string(FbbDirectory()), fallback);
  EXPECT_EQ(Resolve("c:\\FBB\\NOSUCH.TXT"), fallback + "/NOSUCH.TXT");
}

TEST(FbbHostTest, TrailingSlashesOfTheDirectoryAreDropped) {
  ScratchDir dir;
  ::setenv("MSGSIEVE_FBB_DIR", (dir.path() + "//").c_str(), 1);
  EXPECT_EQ(Resolve(kConfigFileName), dir.File("MSGSIEVE.CFG"));
  ::setenv("MSGSIEVE_FBB_DIR", "/", 1);
  // For the root itself the result has one slash, not two. The odd name matters: a file in the
  // real root that matched in another case would be chosen instead.
  EXPECT_EQ(Resolve("c:\\FBB\\NOSUCH-MSGSIEVE.TXT"), "/NOSUCH-MSGSIEVE.TXT");
}

struct CaseMatch {
  const char* what;
  std::vector<std::string> entries;  // files in the FBB directory
  std::string dos_name;
  std::string resolved;  // the entry chosen
};

TEST(FbbHostTest, NamesAreFoundIgnoringCase) {
  // With no match the upper-case name is returned, so a new file gets that name. Where only
  // mixed-case entries match, byte order decides: M (0x4D) sorts before m (0x6D) and S (0x53)
  // before s (0x73), so MSgsieve.cfg beats MsgSieve.Cfg and msgsieve.cfg.
  const CaseMatch cases[] = {
      {"nothing there: upper case", {}, "C:\\FBB\\MSGSIEVE.CFG", "MSGSIEVE.CFG"},
      {"lower-case DOS name still maps upper case", {}, "c:\\fbb\\heldlog.rep", "HELDLOG.REP"},
      {"only a lower-case file", {"msgsieve.cfg"}, "C:\\FBB\\MSGSIEVE.CFG", "msgsieve.cfg"},
      {"exact upper case preferred",
       {"msgsieve.cfg", "MSGSIEVE.CFG", "MSGSIEVE.cfg"},
       "C:\\FBB\\MSGSIEVE.CFG",
       "MSGSIEVE.CFG"},
      {"byte-wise smallest match",
       {"msgsieve.cfg", "MsgSieve.Cfg", "MSgsieve.cfg"},
       "C:\\FBB\\MSGSIEVE.CFG",
       "MSgsieve.cfg"},
      {"near names do not match",
       {"MSGSIEVE.CFG.bak", "MSGSIEVE.CF", "xMSGSIEVE.CFG"},
       "C:\\FBB\\MSGSIEVE.CFG",
       "MSGSIEVE.CFG"},
      {"each fixed file by its own name",
       {"rlines.txt", "heldlog.rep"},
       "c:\\FBB\\RLINES.TXT",
       "rlines.txt"},
  };
  for (const CaseMatch& c : cases) {
    // A new directory for each case, since entries left from the one before could match as well.
    ScratchDir dir;
    for (const std::string& e : c.entries) WriteFile(dir.File(e), "x");
    EXPECT_EQ(Resolve(c.dos_name), dir.File(c.resolved)) << c.what;
  }
}

TEST(FbbHostTest, MappedPathMayBeLongerThan79) {
  ScratchDir dir;
  // The last component alone has 100 characters, so the full path exceeds 79 wherever the scratch
  // directory lies.
  const std::string deep = dir.File(std::string(100, 'd'));
  ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  ::setenv("MSGSIEVE_FBB_DIR", deep.c_str(), 1);
  auto f = std::make_unique<TextFile>();
  BindFbbFile(*f, kHeldLogFileName);
  ASSERT_EQ(Create(*f), 0);
  EXPECT_EQ(WriteLine(*f, "x"), 0);
  EXPECT_EQ(Close(*f), 0);
  EXPECT_EQ(testing::ReadFile(deep + "/HELDLOG.REP"), "x\r\n");

  char small[16];
  // A buffer too small for the path makes the call fail; a cut path could name another file.
  EXPECT_FALSE(ResolveFbbFile(kHeldLogFileName, small, sizeof small));
}

TEST(FbbHostTest, ChannelKeepsTheNameResolvedAtBind) {
  ScratchDir dir;
  WriteFile(dir.File("heldlog.rep"), "old\r\n");
  auto f = std::make_unique<TextFile>();
  BindFbbFile(*f, kHeldLogFileName);
  // An upper-case file appearing after the Bind does not redirect the channel.
  WriteFile(dir.File("HELDLOG.REP"), "");
  ASSERT_EQ(OpenAppend(*f), 0);
  EXPECT_EQ(WriteLine(*f, "new"), 0);
  EXPECT_EQ(Close(*f), 0);
  EXPECT_EQ(testing::ReadFile(dir.File("heldlog.rep")), "old\r\nnew\r\n");
  EXPECT_EQ(testing::ReadFile(dir.File("HELDLOG.REP")), "");

  // The next Bind resolves again.
  BindFbbFile(*f, kHeldLogFileName);
  // Both spellings exist by now and the exact upper-case one is preferred, so this bind chose
  // HELDLOG.REP and the lower-case file survives.
  ASSERT_EQ(EraseFile(*f), 0);
  EXPECT_FALSE(testing::Exists(dir.File("HELDLOG.REP")));
  EXPECT_TRUE(testing::Exists(dir.File("heldlog.rep")));
}

TEST(FbbHostTest, FbbFileExists) {
  ScratchDir dir;
  EXPECT_FALSE(FbbFileExists(kSummaryFileName));
  // This file stays for the last check, where *.RPT would match it if the star were taken as a
  // wildcard.
  WriteFile(dir.File("msgsieve.rpt"), "");
  EXPECT_TRUE(FbbFileExists(kSummaryFileName));
  ::mkdir(dir.File("RLINES.TXT").c_str(), 0755);
  EXPECT_FALSE(FbbFileExists(kRLinesFileName));  // a directory is no file
  // No wildcards in the fixed names.
  EXPECT_FALSE(FbbFileExists("c:\\FBB\\*.RPT"));
}

// As a daemon may start us: every standard handle closed. Each is opened on
// /dev/null, so a file opened later never gets one of their numbers (the
// console would write into it). Exits 0 when that holds.
void CloseStandardHandlesAndKeepThemOpen() {
  ::close(0);
  ::close(1);
  ::close(2);
  KeepStandardHandlesOpen();
  struct stat null_st;
  bool ok = ::stat("/dev/null", &null_st) == 0;
  for (int fd = 0; fd <= 2; ++fd) {
    // st_rdev is the number of the device itself, so equal values mean that the handle is open on
    // the null device.
    struct stat st;
    ok = ok && ::fstat(fd, &st) == 0 && st.st_rdev == null_st.st_rdev;
  }
  // open returns the lowest free number, so anything above 2 proves that 0, 1 and 2 are all taken.
  const int next = ::open("/dev/null", O_RDONLY);
  ::_exit(ok && next > 2 ? 0 : 1);
}

TEST(FbbHostTest, ClosedStandardHandlesAreOpenedOnDevNull) {
  // EXPECT_EXIT runs the function in a child process, so the test program keeps its own standard
  // handles.
  EXPECT_EXIT(CloseStandardHandlesAndKeepThemOpen(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace msgsieve
