#include "host/run_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "test_support.h"

namespace msgsieve {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

TEST(RunLockTest, LockTextGivesTheProcessIdAndTheRecordedLength) {
  struct {
    std::string text;
    long pid;
    std::int64_t length;
  } const cases[] = {
      {"1234\n", 1234, -1},
      {"1234", 1234, -1},
      {"1234 5678\n", 1234, 5678},
      {"1234 0\r\n", 1234, 0},
      // No readable id: another program's lock, judged by its age alone.
      {"", 0, -1},
      {"\n", 0, -1},
      {"locked by the import tool\n", 0, -1},
      {"12a\n", 0, -1},
      {"0\n", 0, -1},
      {"-5\n", 0, -1},
      {"1234 \n", 0, -1},
      {"1234 x\n", 0, -1},
      {"1234 56 78\n", 0, -1},
      {"1234567890\n", 0, -1},  // more digits than a process id has
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LockText t = ParseLockText(c.text);
    EXPECT_EQ(t.pid, c.pid);
    EXPECT_EQ(t.import_length, c.length);
  }
}

// The process id of a process that has ended.
long EndedProcess() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return static_cast<long>(child);
}

std::string Pid(long pid) {
  return std::to_string(pid);
}

TEST(RunLockTest, TheLockCarriesTheProcessIdAndTheRecordedLength) {
  ScratchDir dir;
  ImportLock lock;
  ASSERT_EQ(TakeImportLock(dir.File("mail.in"), lock), 0);
  ASSERT_TRUE(lock.held);
  const std::string me = Pid(::getpid());
  EXPECT_EQ(ReadFile(dir.File("mail.lck")), me + "\n");
  EXPECT_EQ(RecordImportLength(lock, 123456), 0);
  EXPECT_EQ(ReadFile(dir.File("mail.lck")), me + " 123456\n");
  EXPECT_EQ(RecordImportLength(lock, 7), 0);
  EXPECT_EQ(ReadFile(dir.File("mail.lck")), me + " 7\n");
  ReleaseImportLock(lock);
  EXPECT_FALSE(Exists(dir.File("mail.lck")));
}

// A release removes only the lock the run made: one that took its place
// stays.
TEST(RunLockTest, ReleaseLeavesALockThatIsNotOurs) {
  ScratchDir dir;
  ImportLock lock;
  ASSERT_EQ(TakeImportLock(dir.File("mail.in"), lock), 0);
  ::unlink(dir.File("mail.lck").c_str());
  WriteFile(dir.File("mail.lck"), "another run's\n");
  ReleaseImportLock(lock);
  EXPECT_EQ(ReadFile(dir.File("mail.lck")), "another run's\n");
}

// A lock whose process is gone is stale at once; when the gone run recorded
// the import file's length, what follows that length is kept only when it is
// a whole message.
TEST(RunLockTest, ALockOfAProcessThatIsGoneIsTakenOverAndMendedAfter) {
  const std::string earlier = "SP QQ0SYS < QQ0BBB\r\nEarlier\r\n/EX\r\n";
  const std::string whole = "SP QQ0SYS < QQ0BBB\r\nHELD Mail Report\r\nrow\r\n/EX\r\n";
  struct {
    const char* what;
    std::string lock_text;  // @PID@: the gone process, @LEN@: earlier's length
    std::string import;
    std::string kept;
  } const cases[] = {
      {"no length recorded", "@PID@\n", earlier + "SP QQ0SYS < QQ0BBB\r\nHEL",
       earlier + "SP QQ0SYS < QQ0BBB\r\nHEL"},
      {"an unfinished message", "@PID@ @LEN@\n", earlier + "SP QQ0SYS < QQ0BBB\r\nHEL", earlier},
      {"a whole message", "@PID@ @LEN@\n", earlier + whole, earlier + whole},
      {"nothing after the length", "@PID@ @LEN@\n", earlier, earlier},
      {"the message cut after its /EX", "@PID@ @LEN@\n", earlier + whole.substr(0, 40), earlier},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::string text = c.lock_text;
    text.replace(text.find("@PID@"), 5, Pid(EndedProcess()));
    if (std::size_t at = text.find("@LEN@"); at != std::string::npos) {
      text.replace(at, 5, std::to_string(earlier.size()));
    }
    WriteFile(dir.File("mail.lck"), text);
    WriteFile(dir.File("mail.in"), c.import);
    ImportLock lock;
    ASSERT_EQ(TakeImportLock(dir.File("mail.in"), lock), 0);
    EXPECT_TRUE(lock.held);
    EXPECT_EQ(ReadFile(dir.File("mail.lck")), Pid(::getpid()) + "\n");
    EXPECT_EQ(ReadFile(dir.File("mail.in")), c.kept);
    ReleaseImportLock(lock);
  }
}

// A run that writes to the import file under the run lock removes the lock
// of a run that is gone (mending after it), and leaves any other lock.
TEST(RunLockTest, ClearDeadImportLockRemovesOnlyTheLockOfARunThatIsGone) {
  ScratchDir dir;
  const std::string earlier = "SP QQ0SYS < QQ0BBB\r\nEarlier\r\n/EX\r\n";
  WriteFile(dir.File("mail.in"), earlier + "SP QQ0SYS < QQ0BBB\r\nHEL");
  WriteFile(dir.File("mail.lck"),
            Pid(EndedProcess()) + " " + std::to_string(earlier.size()) + "\n");
  EXPECT_EQ(ClearDeadImportLock(dir.File("mail.in")), 0);
  EXPECT_FALSE(Exists(dir.File("mail.lck")));
  EXPECT_EQ(ReadFile(dir.File("mail.in")), earlier);

  for (const std::string& live : {Pid(::getppid()) + "\n", std::string(""), std::string("x\n")}) {
    SCOPED_TRACE(live);
    WriteFile(dir.File("mail.lck"), live);
    EXPECT_EQ(ClearDeadImportLock(dir.File("mail.in")), 0);
    EXPECT_EQ(ReadFile(dir.File("mail.lck")), live);
  }
}

}  // namespace
}  // namespace msgsieve
