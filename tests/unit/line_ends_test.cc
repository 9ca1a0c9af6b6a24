/*
 * Checks how CR LF pairs, lone CRs and lone LFs are counted in a text that arrives in pieces, and
 * which kind the totals are given. Each table row starts with fresh counts, feeds its chunks in
 * order to CountLineEnds and calls FinishLineEnds before anything is compared. The last test runs
 * the same count over a file on disk.
 */
#include "check/line_ends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace msgsieve {
namespace {

struct LineEndCase {
  const char* what;
  std::vector<std::string> chunks;  // fed one after another
  // A CR LF pair counts once in crlf and in neither of the others, so QQ0BBB\r\r\n adds one to cr
  // and one to crlf.
  std::int64_t crlf, cr, lf;
  LineEnds kind;
};

TEST(LineEndsTest, CountsAndKinds) {
  const LineEndCase cases[] = {
      {"empty", {""}, 0, 0, 0, LineEnds::kNone},
      {"one line without an end", {"QQ0BBB"}, 0, 0, 0, LineEnds::kNone},
      {"CR LF", {"QQ0BBB\r\n/x/mail.in\r\nOFF\r\n"}, 3, 0, 0, LineEnds::kCrLf},
      {"CR alone", {"QQ0BBB\r/x/mail.in\rOFF\r"}, 0, 3, 0, LineEnds::kCr},
      {"LF only", {"QQ0BBB\n/x/mail.in\nOFF\n"}, 0, 0, 3, LineEnds::kLfOnly},
      // The LF fix run twice: CR CR LF on every line.
      {"doubled CR", {"QQ0BBB\r\r\nOFF\r\r\n"}, 2, 2, 0, LineEnds::kMixed},
      {"one LF line among CR LF", {"QQ0BBB\r\nmail.in\nOFF\r\n"}, 2, 0, 1, LineEnds::kMixed},
      {"CR LF split between reads", {"QQ0BBB\r", "\nOFF\r", "\n"}, 2, 0, 0, LineEnds::kCrLf},
      {"a CR at the very end", {"QQ0BBB\r\nOFF\r"}, 1, 1, 0, LineEnds::kMixed},
      {"LF CR is an LF, then a CR", {"a\n\rb"}, 0, 1, 1, LineEnds::kMixed},
      // The byte 26 ends the text for the reader: nothing after it counts.
      {"26 ends the text", {"QQ0BBB\r\n\x1a", "junk\nmore\n"}, 1, 0, 0, LineEnds::kCrLf},
      {"CR before 26 stands alone", {"QQ0BBB\r\x1a\n"}, 0, 1, 0, LineEnds::kCr},
  };
  for (const LineEndCase& c : cases) {
    SCOPED_TRACE(c.what);
    LineEndCounts counts;
    // The same counts go through all chunks, since a CR that ends one may pair with an LF that
    // begins the next.
    for (const std::string& chunk : c.chunks) CountLineEnds(counts, chunk);
    // Only now is it certain that no LF follows a final CR, which then counts as a lone one.
    FinishLineEnds(counts);
    EXPECT_EQ(counts.crlf, c.crlf);
    EXPECT_EQ(counts.cr, c.cr);
    EXPECT_EQ(counts.lf, c.lf);
    EXPECT_EQ(ClassifyLineEnds(counts), c.kind);
  }
}

TEST(LineEndsTest, Names) {
  EXPECT_EQ(LineEndsName(LineEnds::kNone), "no line end");
  EXPECT_EQ(LineEndsName(LineEnds::kCrLf), "CR LF");
  EXPECT_EQ(LineEndsName(LineEnds::kCr), "CR");
  EXPECT_EQ(LineEndsName(LineEnds::kLfOnly), "LF only");
  EXPECT_EQ(LineEndsName(LineEnds::kMixed), "mixed");
}

// A file is counted across reads of any size, and a missing one gives its
// errno.
TEST(LineEndsTest, File) {
  testing::ScratchDir dir;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line\r\n";
  // A single LF line after 30,000 bytes of CR LF lines is enough to make the file mixed.
  text += "last\n";
  testing::WriteFile(dir.File("MSGSIEVE.CFG"), text);
  LineEndCounts counts;
  EXPECT_EQ(CountFileLineEnds(dir.File("MSGSIEVE.CFG").c_str(), counts), 0);
  EXPECT_EQ(counts.crlf, 5000);
  EXPECT_EQ(counts.lf, 1);
  EXPECT_EQ(ClassifyLineEnds(counts), LineEnds::kMixed);
  EXPECT_EQ(CountFileLineEnds(dir.File("missing").c_str(), counts), ENOENT);
}

}  // namespace
}  // namespace msgsieve
