#include "host/run_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "test_support.h"

namespace msgsieve {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

TEST(RunLockTest, LockTextTellsOursByItsMarker) {
  struct {
    std::string text;
    bool ours;
    long pid;
  } const cases[] = {
      {"1234 msgsieve\n", true, 1234},
      {"1234 msgsieve\n00000000000000000001 ", true, 1234},  // a journal follows
      // Another program's lock, judged by its age alone; so is the line of
      // an older msgsieve, which had no marker.
      {"1234\n", false, 0},
      {"1234 5678\n", false, 0},
      {"", false, 0},
      {"locked by the import tool\n", false, 0},
      {"1234 msgsieve", false, 0},  // no line end: never written so by us
      {"0 msgsieve\n", false, 0},
      {"-5 msgsieve\n", false, 0},
      {"1234567890 msgsieve\n", false, 0},  // more digits than a process id has
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LockText t = ParseLockText(c.text);
    EXPECT_EQ(t.ours, c.ours);
    EXPECT_EQ(t.pid, c.pid);
  }
}

std::string Pid(long pid) {
  return std::to_string(pid);
}

// Seconds of processor time this process has used.
double CpuSeconds() {
  struct rusage u;
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The lock holds our line and is flocked as long as the run holds it: no
// other open of it can flock it.
TEST(RunLockTest, TheLockCarriesOurLineAndItsFlockForItsWholeLife) {
  ScratchDir dir;
  ImportLock lock;
  ASSERT_EQ(TakeImportLock(dir.File("mail.in"), 1, lock), 0);
  ASSERT_TRUE(lock.held);
  EXPECT_EQ(ReadFile(dir.File("mail.lck")), Pid(::getpid()) + " msgsieve\n");
  int fd = ::open(dir.File("mail.lck").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ReleaseImportLock(lock);
  EXPECT_FALSE(Exists(dir.File("mail.lck")));
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

// A release removes only the lock the run made: one that took its place
// stays.
TEST(RunLockTest, ReleaseLeavesALockThatIsNotOurs) {
  ScratchDir dir;
  ImportLock lock;
  ASSERT_EQ(TakeImportLock(dir.File("mail.in"), 1, lock), 0);
  ::unlink(dir.File("mail.lck").c_str());
  WriteFile(dir.File("mail.lck"), "another run's\n");
  ReleaseImportLock(lock);
  EXPECT_EQ(ReadFile(dir.File("mail.lck")), "another run's\n");
}

// Sets the modification time of path (not following a link) to seconds ago.
void Age(const std::string& path, int seconds) {
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Our lock that nobody flocks is dead at once, whatever process has its id
// now (a reused id: here the test's own parent, which runs). Another
// program's lock, a dead process's id in it or not, is waited for until it
// is 300 s old; a symbolic link at the lock's name too, by the link's own
// age, and it is never followed.
TEST(RunLockTest, LivenessIsTheMakersFlockForOurLocksAndTheAgeForOthers) {
  struct {
    const char* what;
    std::string text;  // empty: a dangling symbolic link
    int age;
    bool taken;
  } const cases[] = {
      {"ours, its id reused by a running process", Pid(::getppid()) + " msgsieve\n", 0, true},
      {"another program's with a running id", Pid(::getppid()) + "\n", 0, false},
      {"another program's, 299 s old", "x\n", 299, false},
      {"another program's, 301 s old", Pid(::getppid()) + "\n", 301, true},
      {"a dangling link", "", 0, false},
      {"a dangling link, 301 s old", "", 301, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (c.text.empty()) {
      ASSERT_EQ(::symlink(dir.File("nowhere/target").c_str(), dir.File("mail.lck").c_str()), 0);
    } else {
      WriteFile(dir.File("mail.lck"), c.text);
    }
    Age(dir.File("mail.lck"), c.age);
    ImportLock lock;
    const double cpu = CpuSeconds();
    const int code = TakeImportLock(dir.File("mail.in"), 1, lock);
    // Every wait counts against its bound: no spinning.
    EXPECT_LT(CpuSeconds() - cpu, 0.5);
    EXPECT_EQ(code, c.taken ? 0 : 32);
    EXPECT_EQ(lock.held, c.taken);
    if (c.taken) {
      EXPECT_EQ(ReadFile(dir.File("mail.lck")), Pid(::getpid()) + " msgsieve\n");
    } else if (!c.text.empty()) {
      EXPECT_EQ(ReadFile(dir.File("mail.lck")), c.text);
    }
    EXPECT_FALSE(Exists(dir.File("nowhere")));
    ReleaseImportLock(lock);
  }
}

// The lock file of a dead run of ours: its line, the record of the message
// it was writing to the import file (device and inode of that file, START,
// END, MARK) and the copy of the message.
std::string DeadLock(const std::string& import, std::int64_t start, const std::string& copy,
                     char mark) {
  struct stat st;
  ::stat(import.c_str(), &st);
  char record[100];
  std::snprintf(record, sizeof record, "%020llu %020llu %020lld %020lld %c\n",
                static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino), static_cast<long long>(start),
                static_cast<long long>(start + copy.size()), mark);
  return Pid(::getppid()) + " msgsieve\n" + record + copy;
}

// The mend cuts only our unfinished message: what follows the recorded
// length must be a part of the copy, and not all of it.
TEST(RunLockTest, TheMendCutsOnlyAPartOfOurOwnMessage) {
  const std::string earlier = "SP QQ0SYS < QQ0BBB\r\nEarlier\r\n/EX\r\n";
  const std::string ours = "SP QQ0SYS < QQ0BBB\r\nHELD Mail Report\r\nrow\r\n/EX\r\n";
  const std::string theirs_lf = "SP QQ0SYS < QQ0CCC\nTheirs\nLF only\n/EX\n";
  const std::string notice = "SP QQ0AAA < QQ0BBB\r\nHOLD: Nr \r\n/EX\r\n";
  struct {
    const char* what;
    std::string after;  // what follows earlier in the import file
    char mark;
    bool recreated;  // mail.in made again since the record
    bool cut;
  } const cases[] = {
      {"a part of our message", ours.substr(0, 25), 'w', false, true},
      {"all but the last byte", ours.substr(0, ours.size() - 1), 'w', false, true},
      {"all of a piece, more to come", ours, 'p', false, true},
      {"our whole message", ours, 'w', false, false},
      {"nothing written", "", 'w', false, false},
      {"another program's message, LF line ends", theirs_lf, 'w', false, false},
      {"another program's message and byte 26", "SP X < Y\r\nZ\r\n\032", 'w', false, false},
      {"a part of ours, another's message after it", ours.substr(0, 25) + theirs_lf, 'w', false,
       false},
      {"ours whole, then another run's notice", ours + notice, 'w', false, false},
      {"a part of ours in a file made again", ours.substr(0, 25), 'w', true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string import = dir.File("mail.in");
    WriteFile(import, earlier);
    WriteFile(dir.File("mail.lck"), DeadLock(import, earlier.size(), ours, c.mark));
    if (c.recreated) {
      // The old file stays under another name, so that its inode is not
      // handed out again to the new one.
      ASSERT_EQ(::rename(import.c_str(), dir.File("mail.in.old").c_str()), 0);
    }
    WriteFile(import, earlier + c.after);
    ImportLock lock;
    ASSERT_EQ(TakeImportLock(import, 1, lock), 0);
    EXPECT_TRUE(lock.held);
    EXPECT_EQ(ReadFile(import), c.cut ? earlier : earlier + c.after);
    ReleaseImportLock(lock);
  }
}

}  // namespace
}  // namespace msgsieve
