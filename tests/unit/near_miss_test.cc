/*
 * Checks the edit distance between two words, the rule for when a value is a mistyped keyword, and
 * the choice of the nearest alarm mode. Each step rests on the one before: a few edits make a near
 * miss, and the near misses decide which mode was meant.
 */
#include "check/near_miss.h"

#include <gtest/gtest.h>

#include "config/config_words.h"

namespace msgsieve {
namespace {

TEST(NearMissTest, EditsCountSwapsOnceAndIgnoreCase) {
  EXPECT_EQ(EditsBetween("REPORT", "REPORT"), 0);
  EXPECT_EQ(EditsBetween("report", "REPORT"), 0);
  EXPECT_EQ(EditsBetween("REPROT", "REPORT"), 1);  // two neighbours swapped
  EXPECT_EQ(EditsBetween("HELDMAL", "HELDMAIL"), 1);
  EXPECT_EQ(EditsBetween("BEEEP", "BEEP"), 1);
  // Two swaps, LE and IA, each counted as one edit.
  EXPECT_EQ(EditsBetween("HLEDMIAL", "HELDMAIL"), 2);
  EXPECT_EQ(EditsBetween("", "CW"), 2);
  // Only the lower bound matters here, as such a distance is too far for a near miss.
  EXPECT_GT(EditsBetween(std::string(40, 'x'), "CW"), 2);
}

struct MissCase {
  const char* value;
  const char* word;
  bool near;
};

TEST(NearMissTest, WhatCountsAsMeant) {
  const MissCase cases[] = {
      {"HELDMAIL", "HELDMAIL", false},  // the word itself
      {"heldmail", "HELDMAIL", true},
      {" HELDMAIL", "HELDMAIL", true},
      {"HELD-MAIL", "HELDMAIL", true},
      {"HELDMAL", "HELDMAIL", true},
      {"HELDMAILS", "HELDMAIL", true},
      {"HELD", "HELDMAIL", false},
      {"none", "REPORT", false},
      {"REPROT", "REPORT", true},
      {"REPORTS!", "REPORT", true},
      {"REP", "REPORT", false},
      // A two-letter word takes one edit at most.
      {"CWW", "CW", true},
      {"X", "CW", false},
      {"ON", "CW", false},
      {"ON", "OFF", true},
  };
  // A wrong case or an added blank is a miss too, but the exact word is not.
  for (const MissCase& c : cases) EXPECT_EQ(IsNearMiss(c.value, c.word), c.near) << c.value;
}

TEST(NearMissTest, TheNearestModeIsMeant) {
  const std::size_t n = std::size(kAlarmModes);
  EXPECT_EQ(NearMissOf("beep", kAlarmModes, n), "BEEP");
  EXPECT_EQ(NearMissOf("BEEEP", kAlarmModes, n), "BEEP");
  EXPECT_EQ(NearMissOf("cw ", kAlarmModes, n), "CW");
  EXPECT_EQ(NearMissOf("ON", kAlarmModes, n), "OFF");
  // An exact mode and a hopeless one such as SILENT both give the empty text, so an empty result
  // does not mean that the value is wrong.
  EXPECT_EQ(NearMissOf("OFF", kAlarmModes, n), "");
  EXPECT_EQ(NearMissOf("SILENT", kAlarmModes, n), "");
}

}  // namespace
}  // namespace msgsieve
