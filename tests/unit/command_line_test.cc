/*
 * Checks that the arguments are split again at blanks and control bytes, whatever argument they
 * came in. A case is parsed, then its total count and its kept parameters are compared, and a
 * second test asks for numbers out of range.
 */
#include "host/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace msgsieve {
namespace {

CommandLine Parse(const std::vector<std::string>& args) {
  // Index 0 is the program's name and is not counted as a parameter.
  std::vector<const char*> argv = {"msgsieve"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  // The pointers die with this call, so the result must hold its own bytes.
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

std::vector<std::string> Params(const CommandLine& cl) {
  std::vector<std::string> params;
  // Goes one past the kept ones, to show that the fifth parameter reads as empty.
  for (int n = 1; n <= kKeptArgs + 1; ++n) params.emplace_back(Arg(cl, n));
  return params;
}

struct CommandCase {
  const char* what;
  std::vector<std::string> argv;
  // Includes parameters that are not kept: "6 7" adds two, which makes 7.
  int count;
  std::vector<std::string> params;  // Arg(1) to Arg(5)
};

TEST(CommandLineTest, ParametersAreRunsOfBytesAbove32) {
  const std::string p300(300, 'p');
  const CommandCase cases[] = {
      {"no parameters", {}, 0, {"", "", "", "", ""}},
      {"four", {"m.mes", "B", "QQ0BBB", "ALL"}, 4, {"m.mes", "B", "QQ0BBB", "ALL", ""}},
      {"blanks and a tab inside one argument", {"  A   B\tC"}, 3, {"A", "B", "C", "", ""}},
      {"argument holding a tab", {"A\tB", "C"}, 3, {"A", "B", "C", "", ""}},
      {"control bytes separate",
       {"A\x01"
        "B\x1f"
        "C"},
       3,
       {"A", "B", "C", "", ""}},
      {"byte 32 separates, 33 does not", {"! !"}, 2, {"!", "!", "", "", ""}},
      {"DEL and high bytes are parameter bytes",
       {"\x7f\xc4\xff"},
       1,
       {"\x7f\xc4\xff", "", "", "", ""}},
      {"empty arguments", {"", "A", "", "", "B", ""}, 2, {"A", "B", "", "", ""}},
      {"only empty and blank arguments", {"", " ", "\t"}, 0, {"", "", "", "", ""}},
      {"fifth and later ignored but counted",
       {"1", "2", "3", "4", "5", "6 7"},
       7,
       {"1", "2", "3", "4", ""}},
      {"cut to 255", {p300, "next"}, 2, {p300.substr(0, 255), "next", "", "", ""}},
  };
  for (const CommandCase& c : cases) {
    CommandLine cl = Parse(c.argv);
    EXPECT_EQ(ArgCount(cl), c.count) << c.what;
    EXPECT_EQ(Params(cl), c.params) << c.what;
  }
}

// Numbers start at 1, so 0 and 3 lie just outside two parameters.
TEST(CommandLineTest, ArgOutsideTheRangeIsEmpty) {
  CommandLine cl = Parse({"A", "B"});
  EXPECT_EQ(Arg(cl, 0), "");
  EXPECT_EQ(Arg(cl, -1), "");
  EXPECT_EQ(Arg(cl, 3), "");
  EXPECT_EQ(Arg(cl, 1000), "");
}

}  // namespace
}  // namespace msgsieve
