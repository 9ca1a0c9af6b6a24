/*
 * Checks how a verdict gathers hold reasons and turns them into an exit code. InitVerdict puts the
 * no-error entry in slot one and empties the rest, AddHoldReason fills the next slot and sets the
 * hold code, and FinalizeVerdict empties the text of slot one once a reason has been added.
 * ClearHold, called between adding and finalizing, changes the exit code but leaves the slots
 * filled.
 */
#include "host/verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace msgsieve {
namespace {

// Slots count from 1, so the loop runs through kErrorSlots itself. Unused slots give empty
// strings, which lets a test compare the whole row at once.
std::vector<std::string> Texts(const Verdict& v) {
  std::vector<std::string> texts;
  for (int k = 1; k <= kErrorSlots; ++k) texts.emplace_back(Slot(v, k).Text.View());
  return texts;
}

std::vector<std::string> Tags(const Verdict& v) {
  std::vector<std::string> tags;
  for (int k = 1; k <= kErrorSlots; ++k) tags.emplace_back(Slot(v, k).Tag.View());
  return tags;
}

// The first round fills slots two and three and loses the text of slot one in FinalizeVerdict, so
// the second InitVerdict has to restore that text as well as empty the others.
TEST(VerdictTest, InitEmptiesEverySlotOfAUsedVerdict) {
  Verdict v;
  InitVerdict(v);
  AddHoldReason(v, kGarbageText, kGarbageTag);
  AddHoldReason(v, kSwapText, kSwapTag);
  FinalizeVerdict(v);

  InitVerdict(v);
  EXPECT_EQ(v.ExitCode, kExitAccept);
  EXPECT_EQ(v.Errors.ErrorCount, 1);
  EXPECT_EQ(Texts(v), (std::vector<std::string>{std::string(kNoErrorText), "", "", "", "", ""}));
  EXPECT_EQ(Tags(v), (std::vector<std::string>{std::string(kNoErrorTag), "", "", "", "", ""}));
}

TEST(VerdictTest, NoReasonKeepsTheNoErrorText) {
  Verdict v;
  InitVerdict(v);
  FinalizeVerdict(v);
  EXPECT_EQ(v.ExitCode, kExitAccept);
  EXPECT_EQ(v.Errors.ErrorCount, 1);
  EXPECT_EQ(Slot(v, 1).Text.View(), "*** No Error Occured");
  EXPECT_EQ(Slot(v, 1).Tag.View(), "No Error");
}

TEST(VerdictTest, OneReasonHoldsAndEmptiesSlotOneText) {
  Verdict v;
  InitVerdict(v);
  AddHoldReason(v, kCrLfText, kCrLfTag);
  EXPECT_EQ(v.ExitCode, kExitHold);
  // The count includes the no-error entry in slot one, so one reason makes it 2.
  EXPECT_EQ(v.Errors.ErrorCount, 2);
  EXPECT_EQ(Slot(v, 1).Text.View(), kNoErrorText);  // emptied only by FinalizeVerdict
  FinalizeVerdict(v);
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"", std::string(kCrLfText), "", "", "", ""}));
  EXPECT_EQ(Slot(v, 1).Tag.View(), kNoErrorTag);
}

TEST(VerdictTest, ClearHoldAcceptsButKeepsTheReasons) {
  // Garbage in a message with a 7PLUS marker: accepted, and the reason stays.
  Verdict v;
  InitVerdict(v);
  AddHoldReason(v, kGarbageText, kGarbageTag);
  ClearHold(v);
  FinalizeVerdict(v);
  EXPECT_EQ(v.ExitCode, kExitAccept);
  EXPECT_EQ(v.Errors.ErrorCount, 2);
  EXPECT_EQ(Slot(v, 1).Text.View(), "");
  EXPECT_EQ(Slot(v, 2).Tag.View(), "Garbage");

  // A later reason holds again.
  InitVerdict(v);
  AddHoldReason(v, kGarbageText, kGarbageTag);
  ClearHold(v);
  // ClearHold does not latch: it undoes the hold of the reasons added so far, and the next one
  // sets it again.
  AddHoldReason(v, kTRunText, kTRunTag);
  EXPECT_EQ(v.ExitCode, kExitHold);
}

TEST(VerdictTest, ReasonsFillTheSlotsInOrder) {
  Verdict v;
  InitVerdict(v);
  AddHoldReason(v, kGarbageText, kGarbageTag);
  AddHoldReason(v, kTRunText, kTRunTag);
  AddHoldReason(v, kCrLfText, kCrLfTag);
  AddHoldReason(v, kSwapText, kSwapTag);
  FinalizeVerdict(v);
  EXPECT_EQ(v.ExitCode, kExitHold);
  EXPECT_EQ(v.Errors.ErrorCount, 5);
  EXPECT_EQ(Tags(v), (std::vector<std::string>{"No Error", "Garbage", "tttt", "CR+LF", "BID", ""}));
  EXPECT_EQ(Texts(v), (std::vector<std::string>{
                          "", "*** Mail Contains Garbage!", "*** Mail contains a lot of ttttt's !",
                          "*** Mail contains only CR and LF!", "*** BID is Swapped", ""}));
}

TEST(VerdictTest, TextAndTagAreCutTo40) {
  Verdict v;
  InitVerdict(v);
  // Slot two is filled by AddHoldReason itself, so no FinalizeVerdict is needed before reading it.
  // The 41-character tag is just one over the limit.
  AddHoldReason(v, std::string(50, 'x'), std::string(41, 'y'));
  EXPECT_EQ(Slot(v, 2).Text.View(), std::string(40, 'x'));
  EXPECT_EQ(Slot(v, 2).Tag.View(), std::string(40, 'y'));
}

TEST(VerdictTest, NeverWritesBeyondTheLastSlot) {
  Verdict v;
  InitVerdict(v);
  // Slot one is taken from the start, so ten reasons are more than the slots left.
  for (int i = 0; i < 10; ++i) AddHoldReason(v, kGarbageText, kGarbageTag);
  EXPECT_LE(v.Errors.ErrorCount, kErrorSlots);
}

}  // namespace
}  // namespace msgsieve
