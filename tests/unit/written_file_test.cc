/*
 * Checks whether a file written through a descriptor is still the one at its path and still ends
 * where the writing stopped. NoteWrittenFile records this right after the last write, and
 * StillTheWrittenFile later compares the record with the descriptor and the path. The descriptor
 * stays open between the two calls.
 */
#include "host/written_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "test_support.h"

namespace msgsieve {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

// What may befall the import file between the report's last write and the
// check, and whether the report is still in the file FBB will read.
TEST(WrittenFileTest, OnlyTheFileWrittenStillNamedAndEndingWithTheReportPasses) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> meanwhile;
    bool still;
  } cases[] = {
      {"nothing", [](const std::string&) {}, true},
      {"deleted", [](const std::string& p) { ::unlink(p.c_str()); }, false},
      {"deleted and made again",
       [](const std::string& p) {
         ::unlink(p.c_str());
         // The open descriptor keeps the unlinked file alive, so the new file under the same name
         // is a different one.
         WriteFile(p, "SP QQ0SYS < QQ0BBB\r\nother\r\n/EX\r\n");
       },
       false},
      {"renamed away", [](const std::string& p) { std::rename(p.c_str(), (p + ".old").c_str()); },
       false},
      {"cut", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 3), 0); }, false},
      {"written after",
       [](const std::string& p) {
         const int fd = ::open(p.c_str(), O_WRONLY | O_APPEND);
         // A failed ASSERT here leaves only the lambda; the loop below would still go on to its
         // check.
         ASSERT_EQ(::write(fd, "SP", 2), 2);
         ::close(fd);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir.File("mail.in");
    WriteFile(path, "old\r\n");
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "report\r\n", 8), 8);
    const WrittenFile written = NoteWrittenFile(fd);
    EXPECT_TRUE(written.regular);
    // The 5 bytes of the old line plus the 8 of the report give 13; the cases that cut or append
    // move the end to 3 or 15.
    EXPECT_EQ(written.end, 13);
    c.meanwhile(path);
    EXPECT_EQ(StillTheWrittenFile(written, fd, path.c_str()), c.still);
    ::close(fd);
  }
}

TEST(WrittenFileTest, ANonRegularFileAlwaysPasses) {
  const int fd = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  const WrittenFile written = NoteWrittenFile(fd);
  EXPECT_FALSE(written.regular);
  // The path does not exist, so passing shows that the name is not held against a non-regular
  // file.
  EXPECT_TRUE(StillTheWrittenFile(written, fd, "/nonexistent/mail.in"));
  ::close(fd);
}

}  // namespace
}  // namespace msgsieve
