/*
 * Checks how the header of a message is told from its body. The header is the run of R: lines at
 * the start, then one separator line, then, if the next line starts with "From:", that line and
 * the one after it. ScanHeader does this on an open file, leaves it positioned at the body and can
 * copy the R: lines to a log; TakeHeaderLine makes the same decision line by line, without a file.
 * When no From: line follows, the separator itself belongs to the body, so the scan has to go back
 * to it.
 */
#include "analysis/scan_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace msgsieve {
namespace {

using testing::CrLf;
using testing::Exists;
using testing::ExpectRunTimeError;
using testing::NewRunState;
using testing::OpenMessageFile;
using testing::ReadFile;
using testing::RestOf;
using testing::ScratchDir;

struct ScanCase {
  const char* what;
  std::string message;
  int r_lines;
  std::string rest;  // what the scan leaves unread
};

// In "R:1, R:2, empty, From: X, To: Y, Text" the scan counts 2, takes the empty line as separator,
// skips the two sender lines and leaves "Text". Any line that is not an R: line can be the
// separator, even a From: line: then "To: Y" is tested as the sender line, fails, and the body
// starts at "From: X".
TEST(ScanHeaderTest, CountsRLinesAndPositionsAtTheBody) {
  // 300 characters in all. If only the first 255 were consumed, the remaining 45 would be read as
  // a separator line and the body would begin in the wrong place.
  const std::string long_r = "R:" + std::string(298, 'x');
  const ScanCase cases[] = {
      {"empty file", "", 0, ""},
      {"R: lines only", "R:1\r\nR:2\r\n", 2, ""},
      {"ends right after the separator", "R:1\r\nsep\r\n", 1, ""},
      {"lower-case r: is no R: line", "r:1\r\nA\r\nB\r\n", 0, "r:1\r\nA\r\nB\r\n"},
      {"From: block after the separator", "R:1\r\nR:2\r\n\r\nFrom: X\r\nTo: Y\r\nText\r\n", 2,
       "Text\r\n"},
      {"From: directly after the R: lines is the separator",
       "R:1\r\nR:2\r\nFrom: X\r\nTo: Y\r\nText\r\n", 2, "From: X\r\nTo: Y\r\nText\r\n"},
      {"no R: line, From: second", "\r\nFrom: X\r\nTo: Y\r\nText\r\n", 0, "Text\r\n"},
      {"From: block at the very end", "R:1\r\n\r\nFrom: X\r\n", 1, ""},
      {"lower-case from: is no sender line", "\r\nfrom: X\r\nText\r\n", 0,
       "\r\nfrom: X\r\nText\r\n"},
      {"From without colon is no sender line", "\r\nFrom X\r\nText\r\n", 0,
       "\r\nFrom X\r\nText\r\n"},
      {"R: line after a non-R: line is body", "R:1\r\nA\r\nR:2\r\nB\r\n", 1, "A\r\nR:2\r\nB\r\n"},
      {"R: line over 255 characters counts once", long_r + "\r\nA\r\nB\r\n", 1, "A\r\nB\r\n"},
      {"lines ended by CR alone", "R:1\rR:2\r\rFrom: X\rTo\rText", 2, "Text"},
      {"Ctrl-Z ends the header", "R:1\r\n\x1aR:2\r\n", 1, "\x1aR:2\r\n"},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    auto rs = NewRunState();
    // Values other than zero, to show that the scan resets both garbage figures.
    rs->analysis.stats.GarbageChars = 7;
    rs->analysis.stats.GarbagePct = 50;
    OpenMessageFile(*rs, dir, c.message);
    ScanHeader(rs->io.WorkFile, rs->io.LineBuffer, rs->analysis.stats, nullptr);
    EXPECT_EQ(rs->analysis.stats.RLineCount, c.r_lines);
    EXPECT_EQ(RestOf(rs->io.WorkFile), c.rest);
    EXPECT_EQ(rs->analysis.stats.GarbageChars, 0);
    EXPECT_EQ(rs->analysis.stats.GarbagePct, 0);
    EXPECT_FALSE(Exists(dir.File("RLINES.TXT")));
  }
}

// Only the leading R: lines go to the log, each cut to 255 characters, and an empty line closes
// the block. "R:4" comes after the body has begun and is neither counted nor logged.
TEST(ScanHeaderTest, LogsTheHeaderBlockWhenGivenTheLog) {
  ScratchDir dir;
  auto rs = NewRunState();
  const std::string long_r = "R:" + std::string(300, 'y');
  OpenMessageFile(*rs, dir, "R:1 $:A\r\n" + long_r + "\r\nR:3\r\nText\r\nR:4\r\n");
  ScanHeader(rs->io.WorkFile, rs->io.LineBuffer, rs->analysis.stats, &rs->io.RLinesFile);
  EXPECT_EQ(rs->analysis.stats.RLineCount, 3);
  const std::string block = CrLf({"R:1 $:A", long_r.substr(0, 255), "R:3", ""});
  EXPECT_EQ(ReadFile(dir.File("RLINES.TXT")), block);

  // A scan without the log writes nothing.
  ASSERT_EQ(OpenRead(rs->io.WorkFile), 0);
  ScanHeader(rs->io.WorkFile, rs->io.LineBuffer, rs->analysis.stats, nullptr);
  EXPECT_EQ(ReadFile(dir.File("RLINES.TXT")), block);
}

TEST(ScanHeaderTest, LogAppendsABlockToAnExistingLog) {
  ScratchDir dir;
  // The old log ends with byte 26. It has to go before the new block is written, or the block
  // would stand behind an end-of-file mark.
  testing::WriteFile(dir.File("RLINES.TXT"), "R:old\r\n\r\n\x1a");
  auto rs = NewRunState();
  OpenMessageFile(*rs, dir, "Text only\r\n");
  ScanHeader(rs->io.WorkFile, rs->io.LineBuffer, rs->analysis.stats, &rs->io.RLinesFile);
  // No R: line: the block is the empty line alone; the end-of-file mark goes.
  EXPECT_EQ(ReadFile(dir.File("RLINES.TXT")), "R:old\r\n\r\n\r\n");
}

// Even a message without any line closes its block, so each logged scan leaves an empty line.
TEST(ScanHeaderTest, EmptyMessageLogsOneEmptyLine) {
  ScratchDir dir;
  auto rs = NewRunState();
  OpenMessageFile(*rs, dir, "");
  ScanHeader(rs->io.WorkFile, rs->io.LineBuffer, rs->analysis.stats, &rs->io.RLinesFile);
  EXPECT_EQ(ReadFile(dir.File("RLINES.TXT")), "\r\n");
}

TEST(ScanHeaderTest, LogThatCannotBeCreatedEndsTheRun) {
  ScratchDir dir;
  // A directory under the log's name makes it impossible to create the file there.
  ASSERT_EQ(::mkdir(dir.File("RLINES.TXT").c_str(), 0755), 0);
  auto rs = NewRunState();
  OpenMessageFile(*rs, dir, "R:1\r\n\r\nText\r\n");
  ExpectRunTimeError(
      dir,
      [&] {
        ScanHeader(rs->io.WorkFile, rs->io.LineBuffer, rs->analysis.stats, &rs->io.RLinesFile);
      },
      5, "0003:0311");
}

// The line form, fed lines without a file.
TEST(TakeHeaderLineTest, CountsTheBlockAndFindsWhereTheBodyBegins) {
  // lines_wanted includes the line on which TakeHeaderLine returns false. body_at_separator tells
  // the caller where the body starts: at the separator it has already handed over, or after the
  // last line taken.
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::size_t lines_wanted;
    std::int64_t r_lines;
    bool body_at_separator;
  } const cases[] = {
      {"header, separator, sender block", {"R:1", "R:2", "", "From: X", "To", "body"}, 5, 2, false},
      {"no sender block: the body begins at the separator", {"R:1", "", "Hello", "x"}, 3, 1, true},
      {"no header at all", {"Hello", "World", "x"}, 2, 0, true},
      {"an R: line after the separator is body", {"R:1", "A", "R:2"}, 3, 1, true},
      {"r: in lower case is no header line", {"r:1", "From: X", "To", "x"}, 3, 0, false},
      {"the input ends in the header block", {"R:1", "R:2"}, 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeaderScan scan;
    std::size_t taken = 0;
    for (const std::string& line : c.lines) {
      ++taken;
      // False means that the decision is made and no further line is needed. With a sender block
      // this comes on the line after "From:", so "body" is never handed over. If the input ends
      // inside the R: lines, the loop just runs out and body_at_separator is still false.
      if (!TakeHeaderLine(scan, line)) break;
    }
    EXPECT_EQ(taken, c.lines_wanted);
    EXPECT_EQ(scan.RLineCount, c.r_lines);
    EXPECT_EQ(scan.body_at_separator, c.body_at_separator);
  }
}

}  // namespace
}  // namespace msgsieve
