/*
 * Checks how the lines of the configuration file become a FilterConfig: call, import path and
 * alarm mode first, then groups of three lines that each make one notice entry. Most cases go
 * through ExpectConfig, which writes a file, runs ReadConfig on a fresh run state and compares the
 * outcome. Other tests cover a file that is missing, has its name in another case or cannot be
 * opened. The last ones use the line form without a file, where StartConfig comes first,
 * TakeConfigLine gets one line at a time and FinishConfig closes the work.
 */
#include "config/read_config.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run/run_state.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

// The lines, each ended by CR LF.
std::string Cfg(const std::vector<std::string>& lines) {
  // The last line gets its CR LF too. Cases that need an open last line or a byte 26 append it to
  // the result.
  std::string s;
  for (const std::string& line : lines) s += line + "\r\n";
  return s;
}

struct Entry {
  std::string to, held, report;
  // Lets EXPECT_EQ compare whole lists of entries, with blanks and case counting as differences.
  bool operator==(const Entry&) const = default;
};

// GoogleTest finds this function through the type of its argument and uses it when two lists
// differ. The quotes make empty texts and stray blanks visible.
void PrintTo(const Entry& e, std::ostream* os) {
  *os << "{\"" << e.to << "\", \"" << e.held << "\", \"" << e.report << "\"}";
}

struct ConfigCase {
  const char* what;
  std::string file;
  std::string bbs, import, alarm;
  std::vector<Entry> entries;
  // In these cases it is true when an entry that was read has exactly HELDMAIL as its second line.
  bool want_held;
};

void ExpectConfig(const ConfigCase& c) {
  SCOPED_TRACE(c.what);
  ScratchDir dir;
  // ReadConfig is given no path, so the file has to be in place under this name before the call.
  WriteFile(dir.File("MSGSIEVE.CFG"), c.file);
  auto rs = testing::NewRunState();
  ReadConfig(rs->io.WorkFile, rs->io.LineBuffer, rs->config);
  const FilterConfig& got = rs->config;
  EXPECT_EQ(got.BbsCall.View(), c.bbs);
  EXPECT_EQ(got.ImportPath.View(), c.import);
  EXPECT_EQ(got.AlarmMode.View(), c.alarm);
  std::vector<Entry> entries;
  // The second bound keeps a wrong EntryCount from leading past the last entry. The count itself
  // is compared below, so such an error still shows.
  for (int n = 0; n < got.EntryCount && n < kMaxEntries; ++n) {
    const NoticeEntry& e = got.Entries[n];
    entries.push_back(
        {std::string(e.To), std::string(e.HeldKeyword), std::string(e.ReportKeyword)});
  }
  EXPECT_EQ(entries, c.entries);
  EXPECT_EQ(static_cast<std::size_t>(got.EntryCount), c.entries.size());
  EXPECT_EQ(got.WantHeldNotice, c.want_held);
  // The work channel is borrowed from the run state and has to come back closed.
  EXPECT_EQ(rs->io.WorkFile.state, ChannelState::kClosed);
}

const std::vector<std::string> kFull = {"QQ0AAA", "/fbb/mail.in", "BEEP",
                                        "QQ0AAA", "HELDMAIL",     "REPORT"};
const Entry kOwnerEntry = {"QQ0AAA", "HELDMAIL", "REPORT"};
// A file that ends before its first group still yields one such entry, and so does a comment or an
// empty line after the last group. A byte 26 in that place does not.
const Entry kEmpty = {"", "", ""};

// A line beginning with # is a comment only where a call, path, alarm mode or the first line of a
// group is due. The second and third lines of a group are taken as they stand, so "# no notices
// please" becomes a held keyword, cut to "# no notic", and the lines after it slip by one. An
// empty line is skipped if it follows a line beginning with #, even one that was stored as a
// keyword: after "#rep" it vanishes, after "rep" it becomes the call of the next group.
TEST(ReadConfigTest, LayoutAndComments) {
  const ConfigCase cases[] = {
      {"full file", Cfg(kFull), "QQ0AAA", "/fbb/mail.in", "BEEP", {kOwnerEntry}, true},
      {"three value lines only",
       Cfg({"QQ0BBB", "mail.in", "CW"}),
       "QQ0BBB",
       "mail.in",
       "CW",
       {kEmpty},
       false},
      {"empty file", "", "", "", "OFF", {kEmpty}, false},
      {"comments before values and before groups",
       Cfg({"# call", "QQ0BBB", "# import", "#", "mail.in", "BEEP", "# first", "DL1AA", "HELDMAIL",
            "REPORT", "# second", "DL2BB", "", "REPORT"}),
       "QQ0BBB",
       "mail.in",
       "BEEP",
       {{"DL1AA", "HELDMAIL", "REPORT"}, {"DL2BB", "", "REPORT"}},
       true},
      {"empty lines after a comment are comments",
       Cfg({"# c", "", "", "QQ0BBB", "mail.in", "CW"}),
       "QQ0BBB",
       "mail.in",
       "CW",
       {kEmpty},
       false},
      {"empty first line is a value",
       Cfg({"", "QQ0BBB", "mail.in"}),
       "",
       "QQ0BBB",
       "mail.in",
       {kEmpty},
       false},
      {"empty alarm line gives OFF",
       Cfg({"QQ0BBB", "mail.in", "", "CALL1", "HELDMAIL", "REPORT"}),
       "QQ0BBB",
       "mail.in",
       "OFF",
       {{"CALL1", "HELDMAIL", "REPORT"}},
       true},
      // The empty line is skipped with the comment: the next value line
      // becomes the alarm mode and the group slips by one line.
      {"empty alarm line after a comment",
       Cfg({"QQ0BBB", "mail.in", "# alarm", "", "CALL1", "HELDMAIL", "REPORT"}),
       "QQ0BBB",
       "mail.in",
       "CALL1",
       {{"HELDMAIL", "REPORT", ""}},
       false},
      {"empty line after a keyword line beginning with #",
       Cfg({"QQ0BBB", "mail.in", "BEEP", "CALL1", "HELDMAIL", "#rep", "", "CALL2", "x", "y"}),
       "QQ0BBB",
       "mail.in",
       "BEEP",
       {{"CALL1", "HELDMAIL", "#rep"}, {"CALL2", "x", "y"}},
       true},
      {"empty line after any other keyword line is a value",
       Cfg({"QQ0BBB", "mail.in", "BEEP", "CALL1", "HELDMAIL", "rep", "", "CALL2", "x", "y"}),
       "QQ0BBB",
       "mail.in",
       "BEEP",
       {{"CALL1", "HELDMAIL", "rep"}, {"", "CALL2", "x"}, {"y", "", ""}},
       true},
      {"comment as the last line gives an empty value",
       Cfg({"QQ0BBB", "mail.in", "# no alarm"}),
       "QQ0BBB",
       "mail.in",
       "OFF",
       {kEmpty},
       false},
      {"comment right after the call",
       Cfg({"QQ0BBB", "# end"}),
       "QQ0BBB",
       "",
       "OFF",
       {kEmpty},
       false},
      {"comments after the last group start one more entry",
       Cfg(kFull) + Cfg({"# trailing"}) + "# last, without line end",
       "QQ0AAA",
       "/fbb/mail.in",
       "BEEP",
       {kOwnerEntry, kEmpty},
       true},
      {"one empty line after the last group",
       Cfg(kFull) + "\r\n",
       "QQ0AAA",
       "/fbb/mail.in",
       "BEEP",
       {kOwnerEntry, kEmpty},
       true},
      {"comment in place of a keyword line",
       Cfg({"QQ0BBB", "mail.in", "BEEP", "CALL1", "# no notices please", "HELDMAIL", "REPORT"}),
       "QQ0BBB",
       "mail.in",
       "BEEP",
       {{"CALL1", "# no notic", "HELDMAIL"}, {"REPORT", "", ""}},
       false},
      {"end-of-file byte after the last group",
       Cfg(kFull) + "\x1A",
       "QQ0AAA",
       "/fbb/mail.in",
       "BEEP",
       {kOwnerEntry},
       true},
      {"end-of-file byte before the alarm line",
       Cfg({"QQ0BBB", "mail.in"}) + "\x1A" + Cfg({"CW"}),
       "QQ0BBB",
       "mail.in",
       "OFF",
       {kEmpty},
       false},
      // An editor that writes LF line ends makes the whole file one line.
      {"LF line ends", "QQ0BBB\nmail.in\nBEEP\n", "QQ0BBB", "", "OFF", {kEmpty}, false},
  };
  for (const ConfigCase& c : cases) ExpectConfig(c);
}

TEST(ReadConfigTest, ValuesAreCutAndStoredExactly) {
  // The directory part has 23 characters, so the whole path has 60 and loses its last ten.
  const std::string path60 = "/var/lib/ax25/fbb/mail/" + std::string(37, 'p');
  ExpectConfig(
      {"cut to the field sizes",
       Cfg({"QQ0AAAX-1", path60, "BEEPBEEPBEEP", "DL1ABCDEFGHIJ", "HELDMAILXXXX", "REPORTXXXXXX"}),
       "QQ0AAA",
       path60.substr(0, 50),
       "BEEPBEEPBE",
       {{"DL1ABCDEFG", "HELDMAILXX", "REPORTXXXX"}},
       false});
  // The # has to be the very first character to make a comment: with a blank before it, the line
  // is the call.
  ExpectConfig({"no trimming, no case change",
                Cfg({" #x", "mail.in ", "beep", " call", " x", "y "}),
                " #x",
                "mail.in ",
                "beep",
                {{" call", " x", "y "}},
                false});
}

TEST(ReadConfigTest, HeldKeywordMustBeExact) {
  // Each of these fits the ten characters of the field, so it is stored whole and only the
  // comparison with HELDMAIL turns it down.
  for (const char* held : {"heldmail", "Heldmail", "HELDMAIL ", " HELDMAIL", "HELDMAILS"}) {
    ExpectConfig({held,
                  Cfg({"QQ0BBB", "mail.in", "BEEP", "CALL1", held, "REPORT"}),
                  "QQ0BBB",
                  "mail.in",
                  "BEEP",
                  {{"CALL1", held, "REPORT"}},
                  false});
  }
  // A report keyword line of "HELDMAIL" asks for no notices either.
  ExpectConfig({"in the report keyword line",
                Cfg({"QQ0BBB", "mail.in", "BEEP", "CALL1", "REPORT", "HELDMAIL"}),
                "QQ0BBB",
                "mail.in",
                "BEEP",
                {{"CALL1", "REPORT", "HELDMAIL"}},
                false});
  // One matching entry is enough, and it need not be the first.
  ExpectConfig({"in a later entry",
                Cfg({"QQ0BBB", "mail.in", "BEEP", "CALL1", "", "REPORT", "CALL2", "HELDMAIL", ""}),
                "QQ0BBB",
                "mail.in",
                "BEEP",
                {{"CALL1", "", "REPORT"}, {"CALL2", "HELDMAIL", ""}},
                true});
}

TEST(ReadConfigTest, ReadingStopsAfterTheFifthGroup) {
  std::vector<std::string> lines = {"QQ0BBB", "mail.in", "BEEP"};
  std::vector<Entry> five;
  for (int n = 1; n <= 7; ++n) {
    std::string call = "CALL" + std::to_string(n);
    // Only the sixth group asks for notices: it must not be read.
    std::string held = n == 6 ? "HELDMAIL" : "none";
    lines.insert(lines.end(), {call, held, "REPORT"});
    // Groups six and seven go into the file but not into the expected list.
    if (n <= 5) five.push_back({call, held, "REPORT"});
  }
  ExpectConfig({"seven groups", Cfg(lines), "QQ0BBB", "mail.in", "BEEP", five, false});

  std::vector<std::string> many;
  for (int n = 0; n < 10000; ++n) many.emplace_back("L").append(std::to_string(n));
  // Three values and five groups of three use up 18 lines, L0 to L17. The rest of the file leaves
  // no trace in the result.
  ExpectConfig({"10,000 value lines",
                Cfg(many),
                "L0",
                "L1",
                "L2",
                {{"L3", "L4", "L5"},
                 {"L6", "L7", "L8"},
                 {"L9", "L10", "L11"},
                 {"L12", "L13", "L14"},
                 {"L15", "L16", "L17"}},
                false});
  // Comments do not use up any of the 18 places, so the result is the same as for an empty file.
  ExpectConfig({"10,000 comment lines",
                Cfg(std::vector<std::string>(10000, "# c")),
                "",
                "",
                "OFF",
                {kEmpty},
                false});
}

TEST(ReadConfigTest, MissingFileLeavesTheConfigurationEmpty) {
  ScratchDir dir;
  ::mkdir(dir.File("MSGSIEVE.CFG").c_str(), 0755);  // a directory is no file
  // The first round meets a directory of that name. It is removed at the end of the round, so the
  // second finds nothing there at all, and both must give the same result.
  for (int round = 0; round < 2; ++round) {
    auto rs = testing::NewRunState();
    ReadConfig(rs->io.WorkFile, rs->io.LineBuffer, rs->config);
    EXPECT_EQ(rs->config.BbsCall.View(), "");
    EXPECT_EQ(rs->config.ImportPath.View(), "");
    // Not OFF, and no entry below: this tells a missing file from an empty one, which gives OFF
    // and one empty entry.
    EXPECT_EQ(rs->config.AlarmMode.View(), "");
    EXPECT_EQ(rs->config.EntryCount, 0);
    EXPECT_FALSE(rs->config.WantHeldNotice);
    EXPECT_EQ(rs->io.WorkFile.state, ChannelState::kClosed);
    ::rmdir(dir.File("MSGSIEVE.CFG").c_str());
  }
}

TEST(ReadConfigTest, FileNameIgnoresCase) {
  ScratchDir dir;
  // The name is in lower case on disk, while the other tests write it in capitals.
  WriteFile(dir.File("msgsieve.cfg"), Cfg({"QQ0CCC"}));
  auto rs = testing::NewRunState();
  ReadConfig(rs->io.WorkFile, rs->io.LineBuffer, rs->config);
  EXPECT_EQ(rs->config.BbsCall.View(), "QQ0CCC");
}

TEST(ReadConfigDeathTest, FileThatCannotBeOpenedEndsTheRun) {
  ScratchDir dir;
  WriteFile(dir.File("MSGSIEVE.CFG"), Cfg(kFull));
  // EXPECT_EXIT looks only at what the child writes to stderr, so its standard output goes to this
  // file to be checked afterwards.
  const std::string out = dir.File("stdout.txt");
  // The statement runs in a child process, so the lowered limit and the redirected output end with
  // it. The limit is set to the lowest free descriptor number, and only after the output file and
  // the run state are ready, so that the next open is the one that fails. If ReadConfig returned,
  // the child would exit with 0 instead of 4.
  EXPECT_EXIT(
      {
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::close(fd);
        auto rs = testing::NewRunState();
        // No descriptor is left: the open fails with "too many open files".
        int lowest_free = ::dup(0);
        ::close(lowest_free);
        struct rlimit limit;
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(lowest_free);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ReadConfig(rs->io.WorkFile, rs->io.LineBuffer, rs->config);
        ::_exit(0);
      },
      ::testing::ExitedWithCode(4), "");
  EXPECT_EQ(testing::ReadFile(out), "Runtime error 004 at 0002:0101.\r\n");
}

// The line form, fed lines without a file: what it takes, when it stops
// asking, and what FinishConfig completes.
TEST(TakeConfigLineTest, TakesValuesSkipsCommentsAndCompletesTheGroup) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    // No case here fills five groups, so each expects all its lines to be taken.
    std::size_t lines_wanted;  // lines taken before it asked for no more
    std::string bbs, import, alarm;
    std::vector<Entry> entries;
  } const cases[] = {
      {"no lines at all", {}, 0, "", "", "OFF", {kEmpty}},
      {"comment lines and an empty line after one are skipped",
       {"#c", "", "QQ0AAA", "#", "", "mail.in", "CW", "QQ1XXX", "HELDMAIL", "REPORT"},
       10,
       "QQ0AAA",
       "mail.in",
       "CW",
       {{"QQ1XXX", "HELDMAIL", "REPORT"}}},
      {"an empty line after a value is a value",
       {"QQ0AAA", "", "BEEP"},
       3,
       "QQ0AAA",
       "",
       "BEEP",
       {kEmpty}},
      {"a keyword line may begin with #, the call after it may not be empty",
       {"B", "i", "OFF", "QQ1XXX", "#held", "#rep", "", "QQ2YYY", "x", "y"},
       10,
       "B",
       "i",
       "OFF",
       {{"QQ1XXX", "#held", "#rep"}, {"QQ2YYY", "x", "y"}}},
      {"a comment after the last group begins one more",
       {"B", "i", "OFF", "QQ1XXX", "HELDMAIL", "REPORT", "# more"},
       7,
       "B",
       "i",
       "OFF",
       {{"QQ1XXX", "HELDMAIL", "REPORT"}, kEmpty}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilterConfig got;
    ConfigReader reader;
    // The reader keeps the place in the layout between calls, so it is started once and the same
    // one goes to every later call.
    StartConfig(got, reader);
    std::size_t taken = 0;
    for (const std::string& line : c.lines) {
      // Counted before the call, so a line that is answered with false is included.
      ++taken;
      if (!TakeConfigLine(reader, line, got)) break;
    }
    EXPECT_EQ(taken, c.lines_wanted);
    // Needed even when no line was fed: the first case expects OFF and one empty entry after it.
    FinishConfig(reader, got);
    EXPECT_EQ(got.BbsCall.View(), c.bbs);
    EXPECT_EQ(got.ImportPath.View(), c.import);
    EXPECT_EQ(got.AlarmMode.View(), c.alarm);
    std::vector<Entry> entries;
    for (int n = 0; n < got.EntryCount; ++n) {
      const NoticeEntry& e = got.Entries[n];
      entries.push_back(
          {std::string(e.To), std::string(e.HeldKeyword), std::string(e.ReportKeyword)});
    }
    EXPECT_EQ(entries, c.entries);
  }
}

TEST(TakeConfigLineTest, AsksForNoMoreAfterTheFifthGroup) {
  FilterConfig got;
  ConfigReader reader;
  StartConfig(got, reader);
  int taken = 0;
  while (TakeConfigLine(reader, "X", got)) ++taken;
  // The loop does not count the call that returned false, hence the + 1. With five groups the
  // total is 18, so the line that completes the last group already gets the answer false.
  EXPECT_EQ(taken + 1, 3 + 3 * kMaxEntries);
  // Asking again after the end is allowed and gives false again; the entry count below must not
  // grow from it.
  EXPECT_FALSE(TakeConfigLine(reader, "more", got));
  FinishConfig(reader, got);
  EXPECT_EQ(got.EntryCount, kMaxEntries);
}

}  // namespace
}  // namespace msgsieve
