/*
 * Checks the settings reader on two levels. Read feeds lines from a string to StartSettings and
 * TakeSettingsLine, which shows how each line is parsed and which problems are recorded with their
 * line number. The other tests run ReadSettings on a real file and turn its result into the single
 * warning line of FormatSettingsWarning. A bad line never stops the reading: it is counted, and
 * the lines after it still take effect.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace msgsieve {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

// StartSettings has to come first, since it prepares both the settings and the reader that is
// carried from line to line. Lines are passed without their LF but with a CR if there is one, so
// TakeSettingsLine has to drop that itself.
Settings Read(const std::string& text) {
  Settings s;
  SettingsReader r;
  StartSettings(s, r);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t lf = text.find('\n', at);
    // A last line without LF still counts as a line. After a final LF, at equals the size and no
    // extra empty line is passed.
    if (lf == std::string::npos) lf = text.size();
    TakeSettingsLine(r, std::string_view(text).substr(at, lf - at), s);
    at = lf + 1;
  }
  return s;
}

// want_limit 0 stands for no limit taken from the file, as valid values run from 1 to 100.
// first_problem is compared only when problems is above zero.
struct SettingsCase {
  const char* what;
  std::string text;
  TextSetting want_text;
  int want_limit;
  std::int64_t problems;
  const char* first_problem;
};

TEST(SettingsTest, LinesSettingsAndProblems) {
  const SettingsCase cases[] = {
      {"empty file", "", TextSetting::kCp437, 0, 0, ""},
      {"both, LF", "text = utf-8\ngarbage-limit = 15\n", TextSetting::kUtf8, 15, 0, ""},
      {"both, CR LF, blanks and tabs, any case", " TEXT\t=\tUTF-8 \r\nGarbage-Limit=100\r\n",
       TextSetting::kUtf8, 100, 0, ""},
      {"comments", "# board settings\n\n  # text = utf-8\ngarbage-limit = 12 # Czech\n",
       TextSetting::kCp437, 12, 0, ""},
      {"later line wins", "text = utf-8\ntext = cp437\n", TextSetting::kCp437, 0, 0, ""},
      {"limit 0", "garbage-limit = 0\n", TextSetting::kCp437, 0, 1,
       "line 1: garbage-limit \"0\" is no whole number from 1 to 100, the default stands"},
      {"limit 101", "\ngarbage-limit = 101\n", TextSetting::kCp437, 0, 1,
       "line 2: garbage-limit \"101\" is no whole number from 1 to 100, the default stands"},
      {"limit with a sign or a unit", "garbage-limit = +5\ngarbage-limit = 5 %\n",
       TextSetting::kCp437, 0, 2,
       "line 1: garbage-limit \"+5\" is no whole number from 1 to 100, the default stands"},
      {"bad text keeps the earlier value", "text = utf-8\ntext = utf8\n", TextSetting::kUtf8, 0, 1,
       "line 2: text \"utf8\" is neither cp437 nor utf-8, cp437 stands"},
      {"unknown name", "colour = red\ntext = utf-8\n", TextSetting::kUtf8, 0, 1,
       "line 1: no setting is called \"colour\", ignored"},
      {"no equals sign", "utf-8\n", TextSetting::kCp437, 0, 1,
       "line 1: \"utf-8\" is no \"name = value\" line, ignored"},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Settings s = Read(c.text);
    EXPECT_EQ(s.text, c.want_text);
    EXPECT_EQ(s.garbage_limit, c.want_limit);
    EXPECT_EQ(s.problem_count, c.problems);
    // Entry 0 is looked at only when something was recorded; of several problems, the first in
    // file order is checked.
    if (c.problems > 0) {
      EXPECT_EQ(DescribeSettingsProblem(s.problems[0]).View(), c.first_problem);
    }
  }
}

TEST(SettingsTest, FileFoundInAnyCaseAndOneWarning) {
  ScratchDir dir;
  Settings s;
  SettingsFileFacts facts = ReadSettings(s);
  EXPECT_FALSE(facts.found);
  StderrLine line;
  EXPECT_FALSE(FormatSettingsWarning(facts, s, line));

  WriteFile(dir.File("msgsieve.conf"), "text = utf-8\nx\ny = 1\ngarbage-limit = 7\n");
  facts = ReadSettings(s);
  EXPECT_TRUE(facts.found);
  EXPECT_EQ(s.text, TextSetting::kUtf8);
  EXPECT_EQ(s.garbage_limit, 7);
  EXPECT_EQ(s.garbage_limit_line, 4);
  ASSERT_TRUE(FormatSettingsWarning(facts, s, line));
  // The text is taken by its length, not up to a terminating zero.
  EXPECT_EQ(std::string(line.text, line.length),
            "msgsieve: settings " + dir.File("msgsieve.conf") +
                " line 2: \"x\" is no \"name = value\" line, ignored; and 1 more problem "
                "(msgsieve --check tells more)");
}

// Something that exists under the name but is no regular file counts as found, so that the user is
// warned, while the defaults stay in force.
TEST(SettingsTest, ADirectoryIsNotReadAndWarns) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir(dir.File("msgsieve.conf").c_str(), 0755), 0);
  Settings s;
  const SettingsFileFacts facts = ReadSettings(s);
  EXPECT_TRUE(facts.found);
  EXPECT_TRUE(facts.not_regular);
  EXPECT_EQ(s.text, TextSetting::kCp437);
  StderrLine line;
  EXPECT_TRUE(FormatSettingsWarning(facts, s, line));
}

}  // namespace
}  // namespace msgsieve
