/*
 * Runs AnalyseMessage on whole messages and compares the counts, verdict and BID swap left in the
 * run state with expected values. Each run gets a fresh run state and a message in a scratch
 * directory, and InitVerdict comes before the analysis. Fixed tables pin the header and body rules
 * and the error codes, and one test follows the R: line log over two runs. The last test takes its
 * expected values from FindSevenPlus, ScanHeader and a plain character loop on random messages.
 */
#include "analysis/analyse_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis/char_classes.h"
#include "analysis/find_seven_plus.h"
#include "analysis/scan_header.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::CrLf;
using testing::ExpectRunTimeError;
using testing::NewRunState;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// The table fills this by position, so the order of the fields matters. In each row total is all +
// cr + lf, and pct is garbage over all, rounded down: 3 garbage bytes among 11 give 27, although
// total is 13.
struct Expected {
  std::int64_t size, r_lines;
  bool seven_plus;
  std::int64_t total, garbage, all, cr, lf, t_run;
  int pct;
  bool only_cr_lf;
  int exit_code, swap_at;
};

struct AnalysisCase {
  const char* what;
  std::string message;
  Expected want;
};

std::string ManyRLines() {
  std::vector<std::string> lines;
  for (int n = 1; n <= 150; ++n) lines.push_back(n == 120 ? "R: $:B" : "R: $:A");
  lines.push_back("");
  return CrLf(lines) + "Body";
}

// The first line's CR is the last byte of the first 64 KiB read.
std::string LongRLine() {
  // 2 + 65533 bytes precede the CR, so the LF is the first byte of the second read.
  return "R:" + std::string(65533, 'x') + "\r\nR:2\r\n\r\nBody\r\n";
}

TEST(AnalyseMessageTest, PassesCountTheBodyWhereTheHeaderScanLeftIt) {
  // The two BIDs differ only in letter case, which is not a swap. The body starts at the blank
  // line after the From: block: CR, LF and 12 characters make 14.
  const std::string bulletin =
      "R:950101/1200z @:QQ9BBS $:4711_QQ9ZZZ\r\nR:950101/1100z @:QQ9ZZZ $:4711_qq9zzz\r\n\r\n"
      "From: QQ9ZZZ\r\nTo  : ALL\r\n\r\nHello tttttt";
  // When the header takes up the whole text, the body count starts again at the first byte, so two
  // R: lines of 5 bytes each give 10. An empty file still counts one character, which is garbage.
  // Byte 26 ends the text but is part of the size, hence size 3 and total 2.
  const AnalysisCase cases[] = {
      {"empty file", "", {0, 0, false, 1, 1, 1, 0, 0, 0, 100, false, 3, 0}},
      {"CR LF only", "\r\n", {2, 0, false, 2, 0, 0, 1, 1, 0, 0, true, 0, 0}},
      {"CR LF and Ctrl-Z", "\r\n\x1a", {3, 0, false, 2, 0, 0, 1, 1, 0, 0, true, 0, 0}},
      {"R: lines only: the whole file",
       "R:a\r\nR:b\r\n",
       {10, 2, false, 10, 0, 6, 2, 2, 0, 0, false, 0, 0}},
      {"bulletin with a From: block",
       bulletin,
       {static_cast<std::int64_t>(bulletin.size()), 2, false, 14, 0, 12, 1, 1, 5, 0, false, 0, 0}},
      {"From: right after the R: lines is body",
       "R:1\r\nFrom: X\r\nTo: Y\r\nab",
       {23, 1, false, 18, 0, 14, 2, 2, 0, 0, false, 0, 0}},
      {"lower-case r: is body", "r:1\r\nab\r\n", {9, 0, false, 9, 0, 5, 2, 2, 0, 0, false, 0, 0}},
      {"7PLUS marker in the header, garbage body",
       "R:1 $:A\r\n go_7+ x\r\n\x01\x01\x01",
       {22, 1, true, 13, 3, 11, 1, 1, 0, 27, false, 3, 0}},
      {"swapped BIDs",
       "R: $:A\r\nR: $:B\r\n\r\nText\r\n",
       {24, 2, false, 8, 0, 4, 2, 2, 0, 0, false, 0, 1}},
      {"150 R: lines: only the first 100 give a BID",
       ManyRLines(),
       {static_cast<std::int64_t>(ManyRLines().size()), 150, false, 6, 0, 4, 1, 1, 0, 0, false, 0,
        0}},
      {"R: line whose CR and LF lie in two reads",
       LongRLine(),
       {static_cast<std::int64_t>(LongRLine().size()), 2, false, 8, 0, 4, 2, 2, 0, 0, false, 0, 0}},
      {"long body counted exactly",
       "R:1\r\n\r\n" + std::string(100000, 'a'),
       {100007, 1, false, 100002, 0, 100000, 1, 1, 0, 0, false, 0, 0}},
  };
  for (const AnalysisCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case, so that the check for RLINES.TXT below sees only what this
    // run wrote.
    ScratchDir dir;
    auto rs = NewRunState();
    WriteFile(dir.File("msg.txt"), c.message);
    Assign(rs->params.Path, dir.File("msg.txt"));
    InitVerdict(rs->analysis.verdict);
    AnalyseMessage(rs->params, false, rs->io, rs->analysis);
    const MailStats& s = rs->analysis.stats;
    const Expected& w = c.want;
    EXPECT_EQ(s.MsgSize, w.size);
    EXPECT_EQ(s.RLineCount, w.r_lines);
    EXPECT_EQ(s.SevenPlus, w.seven_plus);
    EXPECT_EQ(s.TotalChars, w.total);
    EXPECT_EQ(s.GarbageChars, w.garbage);
    EXPECT_EQ(s.AllChars, w.all);
    EXPECT_EQ(s.CRChars, w.cr);
    EXPECT_EQ(s.LFChars, w.lf);
    EXPECT_EQ(s.TRun, w.t_run);
    EXPECT_EQ(s.GarbagePct, w.pct);
    EXPECT_EQ(s.OnlyCrLf, w.only_cr_lf);
    EXPECT_EQ(rs->analysis.verdict.ExitCode, w.exit_code);
    EXPECT_EQ(rs->analysis.swap.SwapAt, w.swap_at);
    EXPECT_EQ(rs->io.WorkFile.state, ChannelState::kClosed);
    EXPECT_FALSE(testing::Exists(dir.File("RLINES.TXT")));
  }
}

// Each block ends in an empty line, and a message without R: lines adds that empty line alone. The
// second run has a new run state, so the first block can only have survived in the file itself.
TEST(AnalyseMessageTest, RLineLogGainsOneBlockPerRun) {
  ScratchDir dir;
  const char* messages[] = {"R:1 $:A\r\nR:2 $:A\r\n\r\nText\r\n", "No header\r\n"};
  for (const char* message : messages) {
    auto rs = NewRunState();
    WriteFile(dir.File("msg.txt"), message);
    Assign(rs->params.Path, dir.File("msg.txt"));
    InitVerdict(rs->analysis.verdict);
    AnalyseMessage(rs->params, true, rs->io, rs->analysis);
  }
  EXPECT_EQ(ReadFile(dir.File("RLINES.TXT")), CrLf({"R:1 $:A", "R:2 $:A", "", ""}));
}

// A missing file and a missing directory both fail to open with ENOENT, yet they must end in
// different codes, 2 and 3.
TEST(AnalyseMessageTest, MessageThatCannotBeOpenedEndsTheRun) {
  struct Case {
    const char* what;
    std::string name;
    int code;
  } cases[] = {
      {"missing file", "missing.txt", 2},
      {"missing directory", "no-such-dir/msg.txt", 3},
      {"a directory", "a-dir", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.File("a-dir").c_str(), 0755), 0);
    auto rs = NewRunState();
    Assign(rs->params.Path, dir.File(c.name));
    InitVerdict(rs->analysis.verdict);
    ExpectRunTimeError(
        dir, [&] { AnalyseMessage(rs->params, false, rs->io, rs->analysis); }, c.code, "0003:0101");
  }
}

}  // namespace
}  // namespace msgsieve

namespace msgsieve {
namespace {

// The one body pass against the passes it replaced: the 7PLUS search over
// the whole file (FindSevenPlus) and a count of the body character by
// character, on random messages whose markers, line ends and bytes 26 fall
// on and around the read buffer's edges.
TEST(AnalyseMessageTest, OneBodyPassFindsWhatTheSeparatePassesFound) {
  // The fixed seed makes each run of the test build the same 300 messages, so a failing round
  // number can be repeated.
  std::mt19937 gen(19);
  const std::string pieces[] = {"R:261222/0930Z $:1_QQ9ZZZ\r\n",
                                "\r\n",
                                "From: QQ9ZZZ\r\n",
                                " go_7+ x\r\n",
                                " go_text. y\r\n",
                                " go_",
                                "\r",
                                "\n",
                                "\x1a",
                                "t",
                                "abc",
                                "\xd0\x9f",
                                "\x01"};
  for (int round = 0; round < 300; ++round) {
    std::string m;
    // About a third of the messages aim at a length from 12 bytes below the read buffer's size to
    // 11 above it; the others aim at less than 200 bytes.
    const std::size_t target = gen() % 3 == 0 ? kChannelBufferSize - 12 + gen() % 24 : gen() % 200;
    while (m.size() < target) {
      const std::size_t k = gen() % (sizeof pieces / sizeof pieces[0]);
      // Index 8 is the "\x1a" piece, so the order of pieces matters here. That byte ends the text,
      // and too many of them would leave little body to compare.
      if (k == 8 && gen() % 4 != 0) continue;  // fewer 26
      m += pieces[k];
      // A run of up to 299 filler bytes, never past the target, shifts the pieces that follow to
      // other offsets.
      if (gen() % 8 == 0 && m.size() < target)
        m += std::string(target - m.size(), 'x').substr(0, gen() % 300);
    }
    // One more piece after the target is reached, so that pieces also start at or run over the
    // buffer's edge, and no message is empty.
    m += pieces[gen() % (sizeof pieces / sizeof pieces[0])];
    SCOPED_TRACE(round);
    testing::ScratchDir dir;
    auto rs = testing::NewRunState();
    testing::OpenMessageFile(*rs, dir, m);
    // The old sequence: 7PLUS over the file, header scan, count by ReadChar.
    MailStats old;
    FindSevenPlus(rs->io.WorkFile, rs->io.LineBuffer, old);
    // Kept now, because ScanHeader is handed the same MailStats next.
    const bool seven_plus = old.SevenPlus;
    // The search has moved through the file, and the header scan must start at the first line
    // again.
    ASSERT_EQ(OpenRead(rs->io.WorkFile), 0);
    ScanHeader(rs->io.WorkFile, rs->io.LineBuffer, old, nullptr);
    bool at_end = false;
    ASSERT_EQ(AtEnd(rs->io.WorkFile, &at_end), 0);
    // A header that reaches the end of the text makes the whole file count as body, so the reading
    // goes back to the start.
    if (at_end) {
      ASSERT_EQ(OpenRead(rs->io.WorkFile), 0);
    }
    std::int64_t total = 0, garbage = 0, cr = 0, lf = 0;
    // One character is read before the end is tested, which gives the count of 1 for a text with
    // nothing in it.
    do {
      unsigned char c;
      ASSERT_EQ(ReadChar(rs->io.WorkFile, &c), 0);
      ++total;
      garbage += ClassOf(c) == CharClass::kGarbage;
      cr += c == '\r';
      lf += c == '\n';
      ASSERT_EQ(AtEnd(rs->io.WorkFile, &at_end), 0);
    } while (!at_end);
    // The analysis below works on the same io channels, so the hand count has to let go of the
    // file first.
    ASSERT_EQ(Close(rs->io.WorkFile), 0);

    InitVerdict(rs->analysis.verdict);
    AnalyseMessage(rs->params, false, rs->io, rs->analysis);
    const MailStats& s = rs->analysis.stats;
    EXPECT_EQ(s.SevenPlus, seven_plus);
    EXPECT_EQ(s.TotalChars, total);
    EXPECT_EQ(s.GarbageChars, garbage);
    EXPECT_EQ(s.CRChars, cr);
    EXPECT_EQ(s.LFChars, lf);
  }
}

}  // namespace
}  // namespace msgsieve
