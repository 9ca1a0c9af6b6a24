#include "reports/held_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "host/product.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::CrLf;
using testing::Exists;
using testing::ExpectRunTimeError;
using testing::NewRunState;
using testing::ReadFile;
using testing::ScratchDir;
using testing::SplitCrLf;
using testing::WriteFile;

const std::string kFilterStart = "0000-00-00, 00.00.00";

std::string DateLine(const ClockReading& c) {
  char line[48];
  std::snprintf(line, sizeof line, "%d-%02d-%02d, %02d.%02d.%02d", c.Year, c.Month, c.Day, c.Hour,
                c.Minute, c.Second);
  return line;
}

// A report run on another BBS; entries are (call, report keyword) pairs.
std::unique_ptr<RunState> ReportRun(
    const ScratchDir& dir, const std::vector<std::pair<std::string, std::string>>& entries) {
  auto rs = NewRunState();
  Assign(rs->config.BbsCall, "QQ9BBS");
  Assign(rs->config.ImportPath, dir.File("mail.in"));
  for (const auto& [to, keyword] : entries) {
    NoticeEntry& e = rs->config.Entries[rs->config.EntryCount++];
    Assign(e.To, to);
    Assign(e.HeldKeyword, "HELDMAIL");
    Assign(e.ReportKeyword, keyword);
  }
  return rs;
}

// Runs the report with the clock read around it: the run's own reading lies
// between the two.
struct Clocked {
  std::string before, after;
};

Clocked RunReport(RunState& rs) {
  Clocked c;
  c.before = DateLine(ReadClock());
  RunHeldReport(rs.config, rs.io);
  c.after = DateLine(ReadClock());
  return c;
}

// want with the marker "@DATE@" replaced by date.
std::string WithDate(std::string want, const std::string& date) {
  for (std::size_t at; (at = want.find("@DATE@")) != std::string::npos;) want.replace(at, 6, date);
  return want;
}

// The run wrote `got` with its clock's date line in place of the marker.
void ExpectWithDate(const std::string& got, const std::string& want, const Clocked& clock) {
  if (got != WithDate(want, clock.after)) {
    EXPECT_EQ(got, WithDate(want, clock.before));
  }
}

const std::vector<std::string> kRecord1 = {"101", "B",      " ", "1000", "ALL",
                                           "",    "QQ9ZZZ", "",  "",     "Garbage"};
const std::vector<std::string> kRecord2 = {"102", "B",      "D",           "2345",        "ALL",
                                           "",    "QQ9YYY", "4712_QQ9ZZZ", "4712_QQ9YYY", "BID"};
const std::vector<std::string> kRecord3 = {"", "B23456789012345678901234",   " ", "10240", "SYSOP",
                                           "", "QQ9ZZZ-15-ABCDEFGHIJKLMNOP", "",  "",      "tttt"};
const std::vector<std::string> kRows = {
    "   101 B    1000 ALL    QQ9ZZZ                             Garbage            ",
    "   102 BD   2345 ALL    QQ9YYY 4712_QQ9ZZZ   4712_QQ9YYY   BID                ",
    "       B 23102404SYSOP56QQ9ZZZ-15-ABCDEFGHIJ7 8901234567890tttt               ",
};

std::string Log(const std::string& start, const std::vector<std::vector<std::string>>& records) {
  std::string log = start + "\r\n";
  for (const auto& r : records) log += CrLf(r);
  return log;
}

std::string ReportMessage(const std::string& to, const std::string& from,
                          const std::vector<std::string>& rows, const std::string& total_line) {
  std::vector<std::string> lines = {
      "SP " + to + " < QQ9BBS",
      "HELD Mail Report",
      "",
      std::string(kBannerLine),
      "",
      "Report of HELD Mail in QQ9BBS BBS.",
      "",
      "From " + from,
      "To   @DATE@",
      "",
      "Mailnr TD Size   To     From   BID #1        BID #2        Error:",
      "====== == ====== ====== ====== ============= ============= ===================",
  };
  lines.insert(lines.end(), rows.begin(), rows.end());
  const std::vector<std::string> tail = {
      std::string(78, '='),
      "Total size of HELD Mails:",
      "",
      total_line,
      "",
      "",
      "Please send me \"bug-reports\" !",
      "",
      "Any suggestions of improvments / changes are welcome,",
      "so I can make MSGSIEVE better. 73! de Tamo QQ0AAA",
      "",
      "/EX",
  };
  lines.insert(lines.end(), tail.begin(), tail.end());
  return CrLf(lines);
}

TEST(HeldReportTest, MissingLogIsCreatedWithTheDateLineAndNothingElse) {
  ScratchDir dir;
  auto rs = ReportRun(dir, {{"QQ1XXX", "REPORT"}});
  const Clocked clock = RunReport(*rs);
  ExpectWithDate(ReadFile(dir.File("HELDLOG.REP")), "@DATE@\r\n", clock);
  EXPECT_FALSE(Exists(dir.File("mail.in")));
}

TEST(HeldReportTest, LogWithOnlyItsStartLineIsLeftAlone) {
  ScratchDir dir;
  WriteFile(dir.File("HELDLOG.REP"), "1999-01-02, 03.04.05\r\n");
  auto rs = ReportRun(dir, {{"QQ1XXX", "REPORT"}});
  RunHeldReport(rs->config, rs->io);
  EXPECT_EQ(ReadFile(dir.File("HELDLOG.REP")), "1999-01-02, 03.04.05\r\n");
  EXPECT_FALSE(Exists(dir.File("mail.in")));
}

TEST(HeldReportTest, RecordsAreReportedAndTheLogRestarts) {
  ScratchDir dir;
  WriteFile(dir.File("HELDLOG.REP"), Log(kFilterStart, {kRecord1, kRecord2, kRecord3}));
  WriteFile(dir.File("mail.in"), "SP ALL < QQ9BBS\r\nold\r\n/EX\r\n");
  auto rs = ReportRun(dir, {{"QQ1XXX", "REPORT"}});
  const Clocked clock = RunReport(*rs);
  ExpectWithDate(
      ReadFile(dir.File("mail.in")),
      "SP ALL < QQ9BBS\r\nold\r\n/EX\r\n" + ReportMessage("QQ1XXX", "0000-00-00, 00.00.00", kRows,
                                                          std::string(11, ' ') + "13585 bytes"),
      clock);
  // The new start line is the run's clock, the same as in the "To" line.
  const std::string log = ReadFile(dir.File("HELDLOG.REP"));
  EXPECT_EQ(log, SplitCrLf(ReadFile(dir.File("mail.in")))[11].substr(5) + "\r\n");
  EXPECT_FALSE(Exists(dir.File("mail.lck")));
}

TEST(HeldReportTest, EveryReportEntryGetsTheSameMessageInEntryOrder) {
  ScratchDir dir;
  WriteFile(dir.File("HELDLOG.REP"), Log("1999-01-02, 03.04.05", {kRecord1, kRecord2}));
  auto rs = ReportRun(dir, {{"QQ1XXX", "REPORT"}, {"QQ2YYY", "report"}, {"QQ3ZZZ", "REPORT"}});
  const Clocked clock = RunReport(*rs);
  const std::vector<std::string> rows(kRows.begin(), kRows.begin() + 2);
  const std::string total = std::string(12, ' ') + "3345 bytes";
  ExpectWithDate(ReadFile(dir.File("mail.in")),
                 ReportMessage("QQ1XXX", "1999-01-02, 03.04.05", rows, total) +
                     ReportMessage("QQ3ZZZ", "1999-01-02, 03.04.05", rows, total),
                 clock);
}

TEST(HeldReportTest, WithoutReportEntryTheRecordsAreDropped) {
  for (bool import_exists : {false, true}) {
    SCOPED_TRACE(import_exists);
    ScratchDir dir;
    WriteFile(dir.File("HELDLOG.REP"), Log(kFilterStart, {kRecord1}));
    if (import_exists) WriteFile(dir.File("mail.in"), "SP ALL < QQ9BBS\r\nold\r\n/EX\r\n");
    auto rs = ReportRun(dir, {{"QQ1XXX", "HELDMAIL"}});
    const Clocked clock = RunReport(*rs);
    EXPECT_EQ(ReadFile(dir.File("mail.in")),
              import_exists ? "SP ALL < QQ9BBS\r\nold\r\n/EX\r\n" : "");
    ASSERT_TRUE(Exists(dir.File("mail.in")));
    ExpectWithDate(ReadFile(dir.File("HELDLOG.REP")), "@DATE@\r\n", clock);
  }
}

TEST(HeldReportTest, TotalIsTheExactSumOfTheSizeLines) {
  struct Case {
    std::vector<std::string> sizes;
    std::string total_line;
  } cases[] = {
      {{"1000", "2345", "10240"}, "           13585 bytes"},
      {{"20000", "20000"}, "           40000 bytes"},
      {{"40000"}, "           40000 bytes"},
      {{"2147483647", "2147483647"}, "      4294967294 bytes"},
      {{"12a", " 123", "$10", "-5", "2147483648", ""}, "             134 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total_line);
    ScratchDir dir;
    std::vector<std::vector<std::string>> records;
    for (const std::string& size : c.sizes) {
      records.push_back({"1", "B", " ", size, "ALL", "", "QQ9ZZZ", "", "", "Garbage"});
    }
    WriteFile(dir.File("HELDLOG.REP"), Log(kFilterStart, records));
    auto rs = ReportRun(dir, {{"QQ1XXX", "REPORT"}});
    RunHeldReport(rs->config, rs->io);
    const std::vector<std::string> lines = SplitCrLf(ReadFile(dir.File("mail.in")));
    ASSERT_EQ(lines.size(), 12 + c.sizes.size() + 12);
    EXPECT_EQ(lines[12 + c.sizes.size() + 3], c.total_line);
  }
}

TEST(HeldReportTest, BidsEqualAfterTheirCutAndEmptyLastLinesShowBlankBid2) {
  ScratchDir dir;
  const std::vector<std::string> cut_equal = {
      "104", "B", " ", "50", "ALL", "", "QQ9ZZZ", "ABCDEFGHIJKLMNOPQRST1", "ABCDEFGHIJKLMNOPQRST2",
      "BID"};
  // Lines 6 to 10 empty: no sender, no BIDs, no reasons.
  const std::vector<std::string> short_last = {"105", "P", " ", "7", "SYSOP", "", "", "", "", ""};
  WriteFile(dir.File("HELDLOG.REP"), Log(kFilterStart, {cut_equal, short_last}));
  auto rs = ReportRun(dir, {{"QQ1XXX", "REPORT"}});
  const Clocked clock = RunReport(*rs);
  ExpectWithDate(
      ReadFile(dir.File("mail.in")),
      ReportMessage(
          "QQ1XXX", kFilterStart,
          {"   104 B      50 ALL    QQ9ZZZ ABCDEFGHIJKLMN OPQRST       BID                ",
           "   105 P       7 SYSOP                                                     "},
          std::string(14, ' ') + "57 bytes"),
      clock);
  ExpectWithDate(ReadFile(dir.File("HELDLOG.REP")), "@DATE@\r\n", clock);
}

TEST(HeldReportTest, LogCutAfterTheFirstLineOfARecordWritesNoReport) {
  const std::string log = Log(kFilterStart, {kRecord1}) + "999\r\n";
  for (bool import_exists : {false, true}) {
    SCOPED_TRACE(import_exists);
    ScratchDir dir;
    WriteFile(dir.File("HELDLOG.REP"), log);
    // The import file is opened for appending before the log is judged;
    // with the report withdrawn it keeps its exact content, the trailing
    // 26 that opening it cut included.
    const std::string import = "SP ALL < QQ9BBS\r\nold\r\n/EX\r\n\x1a\x1a";
    if (import_exists) WriteFile(dir.File("mail.in"), import);
    auto rs = ReportRun(dir, {{"QQ1XXX", "HELDMAIL"}, {"QQ2YYY", "REPORT"}});
    ::testing::internal::CaptureStderr();
    RunHeldReport(rs->config, rs->io);
    const std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("HELDLOG.REP"), std::string::npos) << warning;
    EXPECT_EQ(ReadFile(dir.File("mail.in")), import_exists ? import : "");
    ASSERT_TRUE(Exists(dir.File("mail.in")));
    EXPECT_EQ(ReadFile(dir.File("HELDLOG.REP")), log);
    EXPECT_FALSE(Exists(dir.File("mail.lck")));
  }
}

TEST(HeldReportTest, ImportFileThatCannotBeOpenedEndsTheRunEvenWithACutLog) {
  const std::string log = Log(kFilterStart, {kRecord1}) + "999\r\n";
  ScratchDir dir;
  WriteFile(dir.File("HELDLOG.REP"), log);
  // A wildcard that the existence test matches, but that no file is called.
  WriteFile(dir.File("mail.in"), "");
  auto rs = ReportRun(dir, {{"QQ2YYY", "REPORT"}});
  Assign(rs->config.ImportPath, dir.File("mail.*"));
  ExpectRunTimeError(
      dir, [&] { RunHeldReport(rs->config, rs->io); }, 2, "0004:0411");
  EXPECT_EQ(ReadFile(dir.File("HELDLOG.REP")), log);
}

// A log that ends after any of lines 1 to 9 of a record was cut short (a
// write that failed halfway, a killed run): no report at all, the log kept,
// the warning. A row built from part of a record would be wrong, and so
// would every row after it.
TEST(HeldReportTest, LogCutInsideARecordWritesNoReport) {
  for (std::size_t cut = 1; cut < kRecord2.size(); ++cut) {
    SCOPED_TRACE(cut);
    ScratchDir dir;
    const std::vector<std::string> part(kRecord2.begin(), kRecord2.begin() + cut);
    const std::string log = Log(kFilterStart, {kRecord1}) + CrLf(part);
    WriteFile(dir.File("HELDLOG.REP"), log);
    WriteFile(dir.File("mail.in"), "SP ALL < QQ9BBS\r\nold\r\n/EX\r\n");
    auto rs = ReportRun(dir, {{"QQ2YYY", "REPORT"}});
    ::testing::internal::CaptureStderr();
    RunHeldReport(rs->config, rs->io);
    const std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("ends inside a record"), std::string::npos) << warning;
    EXPECT_EQ(ReadFile(dir.File("mail.in")), "SP ALL < QQ9BBS\r\nold\r\n/EX\r\n");
    EXPECT_EQ(ReadFile(dir.File("HELDLOG.REP")), log);
  }
}

// A log too large for one write, cut inside its last record: the report
// went to the import file in pieces before the cut was seen, and is taken
// back, proved ours by the journal in FBB's import lock; the import file
// keeps its exact content, the 26 that opening it cut included.
TEST(HeldReportTest, ALargeReportOfALogCutInsideARecordIsTakenBack) {
  std::vector<std::vector<std::string>> records(3000, kRecord1);
  const std::vector<std::string> part(kRecord2.begin(), kRecord2.begin() + 9);
  const std::string log = Log(kFilterStart, records) + CrLf(part);
  ScratchDir dir;
  WriteFile(dir.File("HELDLOG.REP"), log);
  const std::string import = "SP ALL < QQ9BBS\r\nold\r\n/EX\r\n\x1a";
  WriteFile(dir.File("mail.in"), import);
  auto rs = ReportRun(dir, {{"QQ2YYY", "REPORT"}});
  ::testing::internal::CaptureStderr();
  RunHeldReport(rs->config, rs->io);
  const std::string warning = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(warning.find("ends inside a record"), std::string::npos) << warning;
  EXPECT_TRUE(ReadFile(dir.File("mail.in")) == import);
  EXPECT_TRUE(ReadFile(dir.File("HELDLOG.REP")) == log);
  EXPECT_FALSE(Exists(dir.File("mail.lck")));
}

// A log that holds nothing, not even its start line (0 bytes, or only bytes
// 26), counts as missing: it is made again with the run's date line, and
// nothing is reported.
TEST(HeldReportTest, LogThatHoldsNothingIsMadeAgain) {
  for (const std::string& bytes : {std::string(), std::string(300, '\x1a')}) {
    SCOPED_TRACE(bytes.size());
    ScratchDir dir;
    WriteFile(dir.File("HELDLOG.REP"), bytes);
    auto rs = ReportRun(dir, {{"QQ1XXX", "REPORT"}});
    const Clocked clock = RunReport(*rs);
    ExpectWithDate(ReadFile(dir.File("HELDLOG.REP")), "@DATE@\r\n", clock);
    EXPECT_FALSE(Exists(dir.File("mail.in")));
  }
}

TEST(HeldReportTest, LogCutWithoutReportEntryIsRestartedAsUsual) {
  ScratchDir dir;
  WriteFile(dir.File("HELDLOG.REP"), Log(kFilterStart, {kRecord1}) + "999\r\n");
  auto rs = ReportRun(dir, {{"QQ1XXX", "HELDMAIL"}});
  const Clocked clock = RunReport(*rs);
  EXPECT_EQ(ReadFile(dir.File("mail.in")), "");
  ExpectWithDate(ReadFile(dir.File("HELDLOG.REP")), "@DATE@\r\n", clock);
}

TEST(HeldReportTest, EmptyImportPathWritesTheReportToTheStandardOutput) {
  ScratchDir dir;
  WriteFile(dir.File("HELDLOG.REP"), Log(kFilterStart, {kRecord1}));
  auto rs = ReportRun(dir, {{"QQ1XXX", "REPORT"}});
  Assign(rs->config.ImportPath, "");
  ::testing::internal::CaptureStdout();
  const Clocked clock = RunReport(*rs);
  ExpectWithDate(
      ::testing::internal::GetCapturedStdout(),
      ReportMessage("QQ1XXX", kFilterStart, {kRows[0]}, std::string(12, ' ') + "1000 bytes"),
      clock);
}

}  // namespace
}  // namespace msgsieve

namespace msgsieve {
namespace {

// The report run takes FBB's import lock before it reads the log; a log
// without records still touches nothing, not even when the import file's
// directory is missing, and the lock file never stays behind.
TEST(HeldReportTest, LogWithoutRecordsNeedsNoImportDirectory) {
  ScratchDir dir;
  WriteFile(dir.File("HELDLOG.REP"), "1999-01-02, 03.04.05\r\n");
  auto rs = ReportRun(dir, {{"QQ1XXX", "REPORT"}});
  Assign(rs->config.ImportPath, dir.File("gone/mail.in"));
  RunHeldReport(rs->config, rs->io);
  EXPECT_EQ(ReadFile(dir.File("HELDLOG.REP")), "1999-01-02, 03.04.05\r\n");
  EXPECT_FALSE(Exists(dir.File("gone")));

  auto again = ReportRun(dir, {{"QQ1XXX", "REPORT"}});
  RunHeldReport(again->config, again->io);
  EXPECT_FALSE(Exists(dir.File("mail.lck")));
}

}  // namespace
}  // namespace msgsieve
