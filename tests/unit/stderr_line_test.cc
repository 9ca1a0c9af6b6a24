#include "base/stderr_line.h"

#include <gtest/gtest.h>

#include <string>

namespace msgsieve {
namespace {

std::string Line(const StderrLine& line) {
  return std::string(line.text, line.length);
}

// Every byte outside 0x20-0x7E, and the backslash, shows as \xNN: a field
// from outside never ends the line or forges another one.
TEST(StderrLineTest, FieldsFromOutsideAreEscaped) {
  static StderrLine line;
  StartStderrLine(line);
  AddText(line, "held ");
  AddField(line, std::string("47\n30\r\\Q\x1b\xe9\x7f~ ok\0", 16));
  EXPECT_EQ(Line(line), "msgsieve: held 47\\x0A30\\x0D\\x5CQ\\x1B\\xE9\\x7F~ ok\\x00");
}

TEST(StderrLineTest, AFullLineCutsNoEscapeInTwo) {
  static StderrLine line;
  StartStderrLine(line);
  AddText(line, std::string(kStderrLineSize - 24, 'a'));
  AddField(line, "\n\n\n\n");
  // 13 bytes of room before the LF: three whole escapes.
  EXPECT_EQ(line.length, kStderrLineSize - 2);
  EXPECT_EQ(Line(line).substr(line.length - 12), "\\x0A\\x0A\\x0A");
  char out[6];
  EXPECT_EQ(EscapeField("\\ab", out, sizeof out), 5u);
  EXPECT_STREQ(out, "\\x5Ca");
}

}  // namespace
}  // namespace msgsieve
