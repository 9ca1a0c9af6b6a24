/*
 * Drives a tone and timed waits on one Speaker, whose device field is the state all calls share.
 * The first OpenSpeaker or StartTone looks for a device and the result is kept, even when none is
 * found, until ReleaseSpeaker sets it back to unopened. With a recording attached, StartTone,
 * StopTone and WaitMs only note their call and return.
 */
#include "console/speaker.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace msgsieve {

namespace {

constexpr const char* kInputSpeaker = "/dev/input/by-path/platform-pcspkr-event-spkr";
constexpr const char* kConsoles[] = {"/dev/tty0", "/dev/console"};
constexpr int kTimerHz = 1193180;  // the PC timer's input clock

void Record(Speaker& s, SpeakerCall call, int value) {
  SpeakerRecording& r = *s.recording;
  // Events past kMaxEvents are dropped, so a full recording may be incomplete.
  if (r.count < SpeakerRecording::kMaxEvents) r.events[r.count++] = SpeakerEvent{call, value};
}

void OpenDevice(Speaker& s) {
  // Set first, so that a failed search is remembered and later tones do not search again.
  s.device = SpeakerDevice::kNone;
  int fd = ::open(s.device_path != nullptr ? s.device_path : kInputSpeaker,
                  O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    s.fd = fd;
    s.device = SpeakerDevice::kInputEvent;
    return;
  }
  if (s.device_path != nullptr) return;
  for (const char* console : kConsoles) {
    fd = ::open(console, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) continue;
    // Asking for no sound tests whether this console takes the ioctl, without making a noise.
    if (::ioctl(fd, KIOCSOUND, 0) == 0) {
      s.fd = fd;
      s.device = SpeakerDevice::kConsole;
      return;
    }
    ::close(fd);
  }
}

// A hertz of 0 ends the tone on either device. The console wants timer ticks per period instead of
// a frequency: 1750 Hz gives 1193180 / 1750 = 681.
void Sound(Speaker& s, int hertz) {
  if (s.device == SpeakerDevice::kUnopened) OpenDevice(s);
  if (s.device == SpeakerDevice::kInputEvent) {
    struct input_event e = {};
    e.type = EV_SND;
    e.code = SND_TONE;
    e.value = hertz;
    (void)!::write(s.fd, &e, sizeof e);
  } else if (s.device == SpeakerDevice::kConsole) {
    ::ioctl(s.fd, KIOCSOUND, hertz > 0 ? kTimerHz / hertz : 0);
  }
}

}  // namespace

void StartTone(Speaker& s, int hertz) {
  if (s.recording != nullptr) return Record(s, SpeakerCall::kTone, hertz);
  Sound(s, hertz);
}

void StopTone(Speaker& s) {
  if (s.recording != nullptr) return Record(s, SpeakerCall::kStop, 0);
  if (s.device != SpeakerDevice::kUnopened) Sound(s, 0);
}

void WaitMs(Speaker& s, int milliseconds) {
  if (s.recording != nullptr) return Record(s, SpeakerCall::kWait, milliseconds);
  struct timespec left = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // A signal cuts the sleep short; nanosleep leaves the remaining time in left, so the loop sleeps
  // only the rest.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

bool OpenSpeaker(Speaker& s) {
  if (s.device == SpeakerDevice::kUnopened) OpenDevice(s);
  return s.device != SpeakerDevice::kNone;
}

void ReleaseSpeaker(Speaker& s) {
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.device = SpeakerDevice::kUnopened;
}

}  // namespace msgsieve
