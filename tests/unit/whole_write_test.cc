#include "base/whole_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/io_error.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::NewChannel;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// Between BeginWhole and EndWhole nothing reaches the file, however much is
// written; EndWhole hands it over at once. A second channel in a whole write
// at the same time uses its own buffer.
TEST(WholeWriteTest, NothingReachesTheFileBeforeEndWhole) {
  ScratchDir dir;
  const std::string line(98, 'x');
  auto f = NewChannel(dir.File("big.txt"));
  auto g = NewChannel(dir.File("small.txt"));
  ASSERT_EQ(Create(*f), 0);
  ASSERT_EQ(Create(*g), 0);
  BeginWhole(*f);
  BeginWhole(*g);
  EXPECT_EQ(WriteLine(*g, "small"), 0);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(WriteLine(*f, line), 0);  // 100,000 bytes
  EXPECT_EQ(ReadFile(dir.File("big.txt")), "");
  EXPECT_EQ(EndWhole(*f), 0);
  EXPECT_EQ(ReadFile(dir.File("big.txt")).size(), 100000u);
  EXPECT_EQ(ReadFile(dir.File("small.txt")), "");
  EXPECT_EQ(EndWhole(*g), 0);
  EXPECT_EQ(ReadFile(dir.File("small.txt")), "small\r\n");
  EXPECT_EQ(Close(*f), 0);
  EXPECT_EQ(Close(*g), 0);
}

// Appends `bytes` lines of text in one whole write in a child process whose
// file-size limit is `limit` bytes (SIGXFSZ ignored, as the run does); gives
// the code of EndWhole, or -1 when the child did not end normally.
int AppendWholeUnderLimit(const std::string& path, std::size_t bytes, rlim_t limit) {
  pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    auto f = NewChannel(path);
    if (OpenAppend(*f) != 0) ::_exit(100);
    BeginWhole(*f);
    const std::string line(98, 'y');
    for (std::size_t n = 0; n < bytes; n += 100) {
      if (WriteLine(*f, line) != 0) ::_exit(101);
    }
    int code = EndWhole(*f);
    if (code == 0) code = Close(*f);
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A whole write that the file-size limit stops halfway (the first part
// stored, the rest refused) is cut back: the file keeps its old bytes only,
// also when the text was larger than the whole-write buffer and went out in
// pieces.
TEST(WholeWriteTest, AFailedWholeWriteIsCutBack) {
  ScratchDir dir;
  const std::string old = "start\r\nrecord\r\n";
  struct {
    const char* what;
    std::size_t bytes;
    rlim_t limit;
  } const cases[] = {
      {"one write, stopped inside it", 1000, 500},
      {"in pieces, the second stopped", kWholeBufferSize + 100000, kWholeBufferSize + 50000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir.File("log.txt"), old);
    EXPECT_EQ(AppendWholeUnderLimit(dir.File("log.txt"), c.bytes, c.limit), EFBIG);
    EXPECT_EQ(ReadFile(dir.File("log.txt")), old);
  }
  WriteFile(dir.File("log.txt"), old);
  EXPECT_EQ(AppendWholeUnderLimit(dir.File("log.txt"), 1000, 5000), 0);
  EXPECT_EQ(ReadFile(dir.File("log.txt")).size(), old.size() + 1000);
}

// The record line a journal must hold for the file at path.
std::string Record(const std::string& path, long long start, long long end, char mark) {
  struct stat st;
  ::stat(path.c_str(), &st);
  char line[kJournalRecordSize + 1];
  std::snprintf(line, sizeof line, "%020llu %020llu %020lld %020lld %c\n",
                static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino), start, end, mark);
  return line;
}

// An import file holding `old`, and its lock holding one line; a channel
// open for appending on the import file, in a whole write journaled in the
// lock after its line.
struct JournaledImport {
  explicit JournaledImport(const std::string& old) {
    WriteFile(dir.File("mail.in"), old);
    WriteFile(dir.File("mail.lck"), "line\n");
    journal = ::open(dir.File("mail.lck").c_str(), O_RDWR);
    f = NewChannel(dir.File("mail.in"));
    opened = OpenAppend(*f);
    BeginWhole(*f);
    JournalWholeWrites(*f, journal, 5, "mail.lck");
  }
  ~JournaledImport() { ::close(journal); }
  ScratchDir dir;
  int journal = -1;
  int opened = -1;
  std::unique_ptr<TextFile> f;
};

// Before the file gets a whole text, the journal holds its record and its
// copy, behind what the journal file held before `at`; a text that goes in
// pieces counts them all (the record ends "w" with the last).
TEST(WholeWriteTest, TheJournalHoldsTheRecordAndTheCopy) {
  for (std::size_t bytes : {std::size_t{1000}, kWholeBufferSize + 100000}) {
    SCOPED_TRACE(bytes);
    const std::string old = "earlier\r\n";
    JournaledImport import(old);
    ScratchDir& dir = import.dir;
    TextFile* f = import.f.get();
    ASSERT_EQ(import.opened, 0);
    const std::string line(98, 'z');
    std::size_t written = 0;
    for (; written < bytes; written += 100) ASSERT_EQ(WriteLine(*f, line), 0);
    bytes = written;
    ASSERT_EQ(EndWhole(*f), 0);
    ASSERT_EQ(Close(*f), 0);
    const std::string text = ReadFile(dir.File("mail.in")).substr(old.size());
    EXPECT_EQ(text.size(), bytes);
    const std::string want =
        "line\n" + Record(dir.File("mail.in"), old.size(), old.size() + bytes, 'w') + text;
    EXPECT_TRUE(ReadFile(dir.File("mail.lck")) == want);
  }
}

// A journal that cannot be written stops the whole write before its first
// byte: the file keeps what it had.
TEST(WholeWriteTest, NoTextWithoutItsJournal) {
  ScratchDir dir;
  WriteFile(dir.File("mail.in"), "earlier\r\n");
  WriteFile(dir.File("mail.lck"), "");
  int journal = ::open(dir.File("mail.lck").c_str(), O_RDONLY);
  auto f = NewChannel(dir.File("mail.in"));
  ASSERT_EQ(OpenAppend(*f), 0);
  BeginWhole(*f);
  JournalWholeWrites(*f, journal, 0, "mail.lck");
  EXPECT_EQ(WriteLine(*f, "text"), 0);
  EXPECT_NE(EndWhole(*f), 0);
  EXPECT_EQ(Close(*f), 0);
  EXPECT_EQ(ReadFile(dir.File("mail.in")), "earlier\r\n");
  ::close(journal);
}

// Opens f for appending as OpenAppend does, or as OpenAppendIfRegular does
// (which keeps what it saw of the file for the whole writes).
int OpenForAppending(TextFile& f, bool if_regular) {
  if (!if_regular) return OpenAppend(f);
  bool opened = false;
  const int code = OpenAppendIfRegular(f, &opened, nullptr);
  return code != 0 ? code : (opened ? 0 : -1);
}

// Writes `bytes` bytes of lines as one whole text, journalled at `at` of
// journal.
void WriteWholeText(TextFile& f, int journal, std::int64_t at, std::size_t bytes, char c) {
  BeginWhole(f);
  JournalWholeWrites(f, journal, at, "mail.lck");
  const std::string line(98, c);
  for (std::size_t n = 0; n < bytes; n += 100) ASSERT_EQ(WriteLine(f, line), 0);
  ASSERT_EQ(EndWhole(f), 0);
}

// Each whole text on a channel starts where the last one ended, after the
// end-of-file marks its open cut: its journal record says so, and a text
// that fails is cut back to there, keeping the texts before it. The same
// whichever way the channel was opened.
TEST(WholeWriteTest, EachWholeTextStartsWhereTheLastEnded) {
  const std::string kept = "earlier\r\n";
  for (bool if_regular : {false, true}) {
    SCOPED_TRACE(if_regular ? "OpenAppendIfRegular" : "OpenAppend");
    ScratchDir dir;
    WriteFile(dir.File("mail.in"), kept + "\x1a\x1a");
    WriteFile(dir.File("mail.lck"), "line\n");
    int journal = ::open(dir.File("mail.lck").c_str(), O_RDWR);
    auto f = NewChannel(dir.File("mail.in"));
    ASSERT_EQ(OpenForAppending(*f, if_regular), 0);
    WriteWholeText(*f, journal, 5, 1000, 'a');
    WriteWholeText(*f, journal, 5, 2000, 'b');
    ASSERT_EQ(Close(*f), 0);
    const std::string file = ReadFile(dir.File("mail.in"));
    ASSERT_EQ(file.size(), kept.size() + 3000);
    EXPECT_EQ(file.substr(0, kept.size()), kept);
    const long long second = static_cast<long long>(kept.size()) + 1000;
    EXPECT_TRUE(ReadFile(dir.File("mail.lck")) ==
                "line\n" + Record(dir.File("mail.in"), second, second + 2000, 'w') +
                    file.substr(static_cast<std::size_t>(second)));
    ::close(journal);

    // The second text stopped by the file-size limit: the first one stays.
    WriteFile(dir.File("mail.in"), kept + "\x1a");
    pid_t child = ::fork();
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      auto g = NewChannel(dir.File("mail.in"));
      if (OpenForAppending(*g, if_regular) != 0) ::_exit(100);
      BeginWhole(*g);
      if (WriteLine(*g, std::string(98, 'a')) != 0 || EndWhole(*g) != 0) ::_exit(101);
      struct rlimit rl = {kept.size() + 150, kept.size() + 150};
      ::setrlimit(RLIMIT_FSIZE, &rl);
      BeginWhole(*g);
      if (WriteLine(*g, std::string(98, 'b')) != 0) ::_exit(102);
      ::_exit(EndWhole(*g));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EFBIG);
    EXPECT_EQ(ReadFile(dir.File("mail.in")), kept + std::string(98, 'a') + "\r\n");
  }
}

// An abandoned whole text leaves the file as it was: nothing of a small one
// reached it, and the pieces of a large one are cut back, proved ours by the
// journal. A byte another writer appended after a piece keeps them all, and
// the channel then writes on after them.
TEST(WholeWriteTest, AnAbandonedWholeTextIsWithdrawnWhereTheJournalProvesIt) {
  struct {
    const char* what;
    std::size_t bytes;
    bool foreign;
    bool withdrawn;
  } const cases[] = {
      {"in the buffer only", 1000, false, true},
      {"in pieces", 3 * kWholeBufferSize, false, true},
      {"in pieces, another writer after them", 3 * kWholeBufferSize, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string old = "earlier\r\n";
    JournaledImport import(old);
    ScratchDir& dir = import.dir;
    TextFile* f = import.f.get();
    ASSERT_EQ(import.opened, 0);
    const std::string line(98, 'z');
    for (std::size_t n = 0; n < c.bytes; n += 100) ASSERT_EQ(WriteLine(*f, line), 0);
    const std::size_t reached = ReadFile(dir.File("mail.in")).size() - old.size();
    EXPECT_EQ(reached > 0, c.bytes > kWholeBufferSize);
    if (c.foreign) {
      int other = ::open(dir.File("mail.in").c_str(), O_WRONLY | O_APPEND);
      ASSERT_EQ(::write(other, "x", 1), 1);
      ::close(other);
    }
    bool withdrawn = !c.withdrawn;
    EXPECT_EQ(AbandonWhole(*f, &withdrawn), 0);
    EXPECT_EQ(withdrawn, c.withdrawn);
    ASSERT_EQ(WriteLine(*f, "after"), 0);
    ASSERT_EQ(Close(*f), 0);
    const std::string text = ReadFile(dir.File("mail.in"));
    if (c.withdrawn) {
      EXPECT_EQ(text, old + "after\r\n");
    } else {
      EXPECT_EQ(text.size(), old.size() + reached + 1 + 7);
    }
  }
}

}  // namespace
}  // namespace msgsieve
