/*
 * Runs FindSevenPlus over short messages and over ones whose marker lies near the 64 KiB point,
 * and compares stats.SevenPlus with the expected answer. The cases fix what counts as a line
 * start: a CR ends a line, with or without an LF after it, while a lone LF does not. Each case has
 * its own scratch directory and run state, so nothing carries over.
 */
#include "analysis/find_seven_plus.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace msgsieve {
namespace {

using testing::NewRunState;
using testing::OpenMessageFile;
using testing::ScratchDir;

struct SevenPlusCase {
  const char* what;
  std::string message;
  bool found;
};

TEST(FindSevenPlusTest, FindsMarkerLinesAnywhereInTheFile) {
  // After CR LF LF the new line starts with the second LF, so the marker is not at its start. With
  // CR CR LF the first CR ends the text and the next pair ends an empty line, which leaves the
  // marker at a line start.
  const SevenPlusCase cases[] = {
      {"empty file", "", false},
      {"go_7+ in the header", "R:1\r\n go_7+ file.p01\r\nText\r\n", true},
      {"go_text. in the body", "R:1\r\n\r\nText\r\nmore\r\n go_text. notes.txt\r\nend\r\n", true},
      {"marker alone on the last line", "Text\r\n go_7+", true},
      {"marker after a line over 255 characters", std::string(300, 'x') + "\r\n go_7+\r\n", true},
      {"without the leading space", "go_7+ x\r\ngo_text. x\r\n", false},
      {"in capitals", " GO_7+ x\r\n GO_TEXT. x\r\n", false},
      {"go_text without its dot", " go_text\r\n", false},
      {"shorter than the marker", " go_7\r\n", false},
      {"not at the start of the line", "x go_7+\r\n", false},
      {"after a Ctrl-Z", "Text\r\n\x1a go_7+\r\n", false},
      {"inside a line after a lone LF", "Text\n go_7+\r\n", false},
      {"after a lone LF that starts the file", "\n go_7+\r\n", false},
      {"after a line end of CR LF LF", "Text\r\n\n go_7+\r\n", false},
      {"after a line end of CR CR LF", "Text\r\r\n go_7+\r\n", true},
  };
  for (const SevenPlusCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    auto rs = NewRunState();
    // Starting from the opposite of the expected answer makes a scan that leaves the flag
    // untouched fail.
    rs->analysis.stats.SevenPlus = !c.found;  // the flag is set afresh
    OpenMessageFile(*rs, dir, c.message);
    FindSevenPlus(rs->io.WorkFile, rs->io.LineBuffer, rs->analysis.stats);
    EXPECT_EQ(rs->analysis.stats.SevenPlus, c.found);
  }
}

TEST(FindSevenPlusTest, LineStartsAcrossTheReadBuffer) {
  // The line end before the marker falls at every position around 64 KiB.
  for (std::size_t before = 65530; before <= 65540; ++before) {
    SCOPED_TRACE(before);
    // With 65535 characters before it, CR LF has its CR at offset 65535 and its LF at 65536, so
    // the pair is split exactly at 64 KiB.
    for (const char* end : {"\r\n", "\r", "\n"}) {
      ScratchDir dir;
      auto rs = NewRunState();
      OpenMessageFile(*rs, dir, std::string(before, 'x') + end + " go_text. x\r\n");
      FindSevenPlus(rs->io.WorkFile, rs->io.LineBuffer, rs->analysis.stats);
      EXPECT_EQ(rs->analysis.stats.SevenPlus, end[0] == '\r')
          << "line end " << (end[0] == '\r' ? "CR" : "LF");
    }
  }
}

}  // namespace
}  // namespace msgsieve
