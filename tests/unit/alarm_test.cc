#include "console/alarm.h"

#include <gtest/gtest.h>
#include <linux/input.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// The tone values a file standing for the input-event speaker received.
std::vector<int> TonesIn(const std::string& path) {
  std::vector<int> tones;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return tones;
  struct input_event e;
  while (std::fread(&e, sizeof e, 1, f) == 1) tones.push_back(e.value);
  std::fclose(f);
  return tones;
}

// An empty file in a scratch directory, standing for the input-event
// speaker.
struct SpeakerFile {
  std::string dir, device;
  SpeakerFile() {
    char dir_template[] = "/tmp/msgsieve-alarm.XXXXXX";
    dir = ::mkdtemp(dir_template);
    device = dir + "/speaker";
    std::fclose(std::fopen(device.c_str(), "wb"));
  }
  ~SpeakerFile() {
    ::unlink(device.c_str());
    ::rmdir(dir.c_str());
  }
};

TEST(AlarmTest, PlayAlarmReturnsBeforeTheDetachedBeepEnds) {
  const SpeakerFile file;
  const std::string& device = file.device;
  Speaker s;
  s.device_path = device.c_str();
  PlayAlarm(s, "BEEP");
  // The tone is switched off 500 ms after it was switched on, by the
  // detached player; the run is back long before.
  const std::vector<int> at_return = TonesIn(device);
  EXPECT_LE(at_return.size(), 1u);
  EXPECT_EQ(s.fd, -1);
  std::vector<int> played;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((played = TonesIn(device)).size() < 2 && std::chrono::steady_clock::now() < give_up) {
    ::usleep(20 * 1000);
  }
  EXPECT_EQ(played, (std::vector<int>{1750, 0}));
}

TEST(AlarmTest, PlayAlarmWithoutASpeakerOrInASilentModeDoesNothing) {
  Speaker missing;
  missing.device_path = "/nonexistent/speaker";
  PlayAlarm(missing, "CW");
  EXPECT_EQ(missing.fd, -1);

  const SpeakerFile file;
  Speaker off;
  off.device_path = file.device.c_str();
  PlayAlarm(off, "OFF");
  EXPECT_EQ(off.device, SpeakerDevice::kUnopened);  // not even opened: nothing to play on
  EXPECT_TRUE(TonesIn(file.device).empty());
}

}  // namespace
}  // namespace msgsieve
