#include "console/alarm.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace msgsieve {
namespace {

struct Call {
  SpeakerCall call;
  int value;
  bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Call& c) {
  const char* names[] = {"tone", "stop", "wait"};
  return os << names[static_cast<int>(c.call)] << " " << c.value;
}

std::vector<Call> Recorded(const std::string& mode) {
  SpeakerRecording rec;
  Speaker s;
  s.recording = &rec;
  SoundAlarm(s, mode);
  std::vector<Call> calls;
  for (std::size_t i = 0; i < rec.count; ++i)
    calls.push_back({rec.events[i].call, rec.events[i].value});
  return calls;
}

// The calls for Morse text: "." a dot, "-" a dash, " " a letter gap.
std::vector<Call> Morse(const std::string& text) {
  std::vector<Call> calls;
  for (char c : text) {
    if (c == ' ') {
      calls.push_back({SpeakerCall::kWait, 120});
      continue;
    }
    calls.push_back({SpeakerCall::kTone, 800});
    calls.push_back({SpeakerCall::kWait, c == '.' ? 40 : 150});
    calls.push_back({SpeakerCall::kStop, 0});
    calls.push_back({SpeakerCall::kWait, 40});
  }
  return calls;
}

TEST(AlarmTest, BeepIsOneToneOf1750HzFor500Ms) {
  EXPECT_EQ(Recorded("BEEP"),
            (std::vector<Call>{
                {SpeakerCall::kTone, 1750}, {SpeakerCall::kWait, 500}, {SpeakerCall::kStop, 0}}));
}

TEST(AlarmTest, CwSendsHoldIn2030Ms) {
  const std::vector<Call> calls = Recorded("CW");
  EXPECT_EQ(calls, Morse(".... --- .-.. -.."));
  int waited = 0;
  for (const Call& c : calls) {
    if (c.call == SpeakerCall::kWait) waited += c.value;
  }
  EXPECT_EQ(waited, 2030);
  // No letter gap after the D, and the tone is off at the end.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.back(), (Call{SpeakerCall::kWait, 40}));
  EXPECT_EQ(calls[calls.size() - 2], (Call{SpeakerCall::kStop, 0}));
}

TEST(AlarmTest, EveryOtherModeIsSilent) {
  for (const char* mode : {"beep", "Beep", "BEEP ", " BEEP", "cw", "CW ", "OFF", "", "BEEPCW"}) {
    EXPECT_TRUE(Recorded(mode).empty()) << "\"" << mode << "\"";
  }
}

}  // namespace
}  // namespace msgsieve
