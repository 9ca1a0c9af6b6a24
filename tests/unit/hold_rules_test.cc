/*
 * Checks how ApplyHoldRules turns the mail statistics, the message type, the recipient and the
 * swap result into an exit code and a list of reasons. Each table case starts from a fresh
 * verdict, brought to the state in which the garbage test would leave it, and then goes through
 * the rules once. A rule that clears the hold leaves earlier reasons in the list, so exit code 0
 * can come with tags. That is why the code and the tags are compared separately.
 */
#include "analysis/hold_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "base/bounded_string.h"

namespace msgsieve {
namespace {

// What the analysis left for the rules.
struct Analysis {
  // Independent of garbage_chars, so a case can count a garbage character without having a garbage
  // reason.
  bool garbage_held = false;  // the garbage test added its reason
  // 5 is the smallest run that holds; 4 adds no reason.
  int t_run = 0;
  bool only_cr_lf = false;
  // In a P exactly one character clears the hold, even one set by a t-run; 0 and 2 leave it
  // standing, and so does 1 in a B.
  int garbage_chars = 0;
  bool seven_plus = false;
  bool swapped = false;
};

struct RuleCase {
  const char* what;
  const char* type;
  const char* recipient;
  Analysis a;
  int exit_code;
  const char* tags;  // the reasons' tags in list order, joined by ","
};

// Example "swap after 7PLUS cleared garbage": the verdict comes in held for garbage, 7PLUS brings
// the exit code to 0, and the swap, applied last, sets it to 3 again. Both tags remain, giving
// "Garbage,BID".
TEST(HoldRulesTest, RulesApplyInOrderAndTheLastOneDecides) {
  // clang-format off
  const RuleCase cases[] = {
      {"clean bulletin", "B", "ALL", {}, 0, ""},
      {"t-run 4", "B", "ALL", {.t_run = 4}, 0, ""},
      {"t-run 5", "B", "ALL", {.t_run = 5}, 3, "tttt"},
      {"only line ends, P to SYSOP", "P", "SYSOP", {.only_cr_lf = true}, 3, "CR+LF"},
      {"only line ends, P to another", "P", "QQ9ZZZ", {.only_cr_lf = true}, 0, ""},
      {"only line ends, B to anyone", "B", "QQ9ZZZ", {.only_cr_lf = true}, 3, "CR+LF"},
      {"only line ends, other type", "T", "SYSOP", {.only_cr_lf = true}, 0, ""},
      {"only line ends, lower-case p", "p", "SYSOP", {.only_cr_lf = true}, 0, ""},
      {"only line ends, lower-case b", "b", "ALL", {.only_cr_lf = true}, 0, ""},
      {"only line ends, sysop in lower case", "P", "sysop", {.only_cr_lf = true}, 0, ""},
      {"only line ends, SYSOP and more", "P", "SYSOPX", {.only_cr_lf = true}, 0, ""},
      {"garbage in a bulletin", "B", "ALL",
       {.garbage_held = true, .garbage_chars = 1}, 3, "Garbage"},
      {"one garbage character in a P", "P", "QQ9ZZZ",
       {.garbage_held = true, .garbage_chars = 1}, 0, "Garbage"},
      {"one garbage character in a P clears a t-run", "P", "QQ9ZZZ",
       {.t_run = 7, .garbage_chars = 1}, 0, "tttt"},
      {"two garbage characters in a P", "P", "QQ9ZZZ",
       {.garbage_held = true, .garbage_chars = 2}, 3, "Garbage"},
      {"no garbage character in a P", "P", "QQ9ZZZ",
       {.t_run = 5, .garbage_chars = 0}, 3, "tttt"},
      {"7PLUS with garbage", "B", "ALL",
       {.garbage_held = true, .garbage_chars = 900, .seven_plus = true}, 0, "Garbage"},
      {"7PLUS with a t-run", "B", "ALL", {.t_run = 9, .seven_plus = true}, 0, "tttt"},
      {"swap", "B", "ALL", {.swapped = true}, 3, "BID"},
      {"swap after 7PLUS cleared garbage", "B", "ALL",
       {.garbage_held = true, .garbage_chars = 90, .seven_plus = true, .swapped = true},
       3, "Garbage,BID"},
      {"swap after line ends cleared", "P", "QQ9ZZZ",
       {.only_cr_lf = true, .swapped = true}, 3, "BID"},
      {"swap after one garbage character cleared", "P", "QQ9ZZZ",
       {.garbage_held = true, .garbage_chars = 1, .swapped = true}, 3, "Garbage,BID"},
      {"garbage, t-run and swap", "B", "ALL",
       {.garbage_held = true, .t_run = 5, .garbage_chars = 40, .swapped = true},
       3, "Garbage,tttt,BID"},
  };
  // clang-format on
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    MessageParams params;
    MailStats stats;
    SwapResult swap;
    Verdict verdict;
    Assign(params.Type, c.type);
    Assign(params.Recipient, c.recipient);
    InitVerdict(verdict);
    if (c.a.garbage_held) {
      AddHoldReason(verdict, kGarbageText, kGarbageTag);
    } else {
      ClearHold(verdict);
    }
    stats.TRun = c.a.t_run;
    stats.OnlyCrLf = c.a.only_cr_lf;
    stats.GarbageChars = c.a.garbage_chars;
    stats.SevenPlus = c.a.seven_plus;
    // Otherwise swap stays as constructed, which has to count as no swap.
    if (c.a.swapped) swap = SwapResult{2, 2, 3};

    ApplyHoldRules(stats, params, swap, verdict);

    const Verdict& v = verdict;
    EXPECT_EQ(v.ExitCode, c.exit_code);
    std::string tags;
    // Slot 1 belongs to the no-error entry, so ErrorCount is one more than the number of reasons.
    // With two reasons it is 3 and the loop reads slots 2 and 3; with none it is 1 and tags stays
    // empty.
    for (int k = 2; k <= v.Errors.ErrorCount; ++k) {
      if (k > 2) tags += ",";
      tags += Slot(v, k).Tag.View();
    }
    EXPECT_EQ(tags, c.tags);
    // The no-error text stands only while no reason does.
    EXPECT_EQ(Slot(v, 1).Text.View(), v.Errors.ErrorCount == 1 ? "*** No Error Occured" : "");
    // The tag of slot 1 stays even when its text has been emptied by a reason.
    EXPECT_EQ(Slot(v, 1).Tag.View(), "No Error");
  }
}

TEST(HoldRulesTest, ReasonsCarryTheirTexts) {
  MessageParams params;
  // Type B is enough for both halves of the test: a bulletin with only line ends is held whatever
  // its recipient, so Recipient stays unset.
  Assign(params.Type, "B");
  MailStats stats;
  stats.TRun = 5;
  Verdict verdict;
  InitVerdict(verdict);
  ClearHold(verdict);
  // Both rules fire in one call, so the slots also show their order: t-run in 2, swap in 3.
  ApplyHoldRules(stats, params, SwapResult{1, 1, 2}, verdict);
  EXPECT_EQ(Slot(verdict, 2).Text.View(), "*** Mail contains a lot of ttttt's !");
  EXPECT_EQ(Slot(verdict, 3).Text.View(), "*** BID is Swapped");

  MailStats only_line_ends;
  only_line_ends.OnlyCrLf = true;
  // A second verdict, so that the new reason lands in slot 2 again and not behind the two above.
  Verdict verdict2;
  InitVerdict(verdict2);
  ApplyHoldRules(only_line_ends, params, SwapResult{}, verdict2);
  EXPECT_EQ(Slot(verdict2, 2).Text.View(), "*** Mail contains only CR and LF!");
}

}  // namespace
}  // namespace msgsieve
