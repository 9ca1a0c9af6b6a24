#include "console/alarm.h"

namespace msgsieve {

namespace {

void SendElement(Speaker& s, int tone_ms) {
  StartTone(s, kMorseHz);
  WaitMs(s, tone_ms);
  StopTone(s);
  WaitMs(s, kElementGapMs);
}

void SendDots(Speaker& s, int count) {
  for (int i = 0; i < count; ++i) SendElement(s, kDotMs);
}

void SendDashes(Speaker& s, int count) {
  for (int i = 0; i < count; ++i) SendElement(s, kDashMs);
}

void LetterGap(Speaker& s) {
  WaitMs(s, kLetterGapMs);
}

}  // namespace

void SoundAlarm(Speaker& s, std::string_view mode) {
  if (mode == "BEEP") {
    StartTone(s, kBeepHz);
    WaitMs(s, kBeepMs);
    StopTone(s);
  }
  if (mode == "CW") {
    SendDots(s, 4);  // H
    LetterGap(s);
    SendDashes(s, 3);  // O
    LetterGap(s);
    SendDots(s, 1);  // L
    SendDashes(s, 1);
    SendDots(s, 2);
    LetterGap(s);
    SendDashes(s, 1);  // D
    SendDots(s, 2);
  }
}

}  // namespace msgsieve
