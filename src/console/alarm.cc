#include "console/alarm.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/config_words.h"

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
  const AlarmSound sound = AlarmSoundOf(mode);
  if (sound == AlarmSound::kBeep) {
    StartTone(s, kBeepHz);
    WaitMs(s, kBeepMs);
    StopTone(s);
  }
  if (sound == AlarmSound::kMorseHold) {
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

void PlayAlarm(Speaker& s, std::string_view mode) {
  if (AlarmSoundOf(mode) == AlarmSound::kSilent) return;
  if (!OpenSpeaker(s)) return;
  // Two forks, so that the player is nobody's child to wait for, and its own
  // session with the standard handles on /dev/null, so that it keeps no pipe
  // of FBB's open. When a fork fails the alarm is not played.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::fork() == 0) {
      ::setsid();
      const int null = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 2 && null >= 0; ++fd) ::dup2(null, fd);
      SoundAlarm(s, mode);  // ends with the tone off
      ReleaseSpeaker(s);
      ::_exit(0);
    }
    ::_exit(0);
  }
  if (child > 0) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  ReleaseSpeaker(s);
}

}  // namespace msgsieve
