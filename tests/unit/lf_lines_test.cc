#include "base/lf_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace msgsieve {
namespace {

std::vector<std::string> ReadAll(const std::string& path) {
  LfLineReader reader;
  EXPECT_EQ(OpenLfLines(reader, path.c_str()), 0);
  std::vector<std::string> lines;
  std::string_view line;
  while (NextLfLine(reader, &line)) lines.emplace_back(line);
  CloseLfLines(reader);
  return lines;
}

// Lines of any length, across the reads of the buffer: a long line keeps
// its first kLfLineSize bytes and the next line is read whole; a CR stays
// part of its line; a last line without LF counts.
TEST(LfLinesTest, Lines) {
  testing::ScratchDir dir;
  const std::string longest(kLfLineSize, 'a');
  const std::string too_long = std::string(3 * kLfLineSize + 7, 'b');
  std::vector<std::string> want;
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    std::string line = "line " + std::to_string(i);
    if (i % 500 == 7) line = longest;
    text += line + "\n";
    want.push_back(line);
  }
  text += too_long + "\n" + "after\r\n" + "\n" + "last";
  want.insert(want.end(), {too_long.substr(0, kLfLineSize), "after\r", "", "last"});
  testing::WriteFile(dir.File("fbb.conf"), text);
  EXPECT_EQ(ReadAll(dir.File("fbb.conf")), want);

  testing::WriteFile(dir.File("long-last"), too_long);
  EXPECT_EQ(ReadAll(dir.File("long-last")),
            std::vector<std::string>{too_long.substr(0, kLfLineSize)});
  testing::WriteFile(dir.File("empty"), "");
  EXPECT_TRUE(ReadAll(dir.File("empty")).empty());

  LfLineReader reader;
  EXPECT_EQ(OpenLfLines(reader, dir.File("missing").c_str()), ENOENT);
  std::string_view line;
  EXPECT_FALSE(NextLfLine(reader, &line));
}

}  // namespace
}  // namespace msgsieve
