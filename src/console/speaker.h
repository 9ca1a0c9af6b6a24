// The PC speaker and the millisecond wait behind the alarm.
//
// On Linux the tone goes to the PC speaker where the program may drive one:
// the input-event speaker device, else the console's tone ioctl. Where there
// is none, or no right to it, the tones are silent; the waits always happen.
// A speaker with a recording attached does none of this: it notes each call,
// for tests; one with a device path uses that input-event device alone.
#ifndef MSGSIEVE_CONSOLE_SPEAKER_H_
#define MSGSIEVE_CONSOLE_SPEAKER_H_

#include <cstddef>

namespace msgsieve {

enum class SpeakerCall { kTone, kStop, kWait };

struct SpeakerEvent {
  SpeakerCall call;
  int value;  // hertz for kTone, milliseconds for kWait, 0 for kStop
};

struct SpeakerRecording {
  static constexpr std::size_t kMaxEvents = 128;
  SpeakerEvent events[kMaxEvents];
  std::size_t count = 0;
};

enum class SpeakerDevice { kUnopened, kNone, kInputEvent, kConsole };

struct Speaker {
  SpeakerDevice device = SpeakerDevice::kUnopened;
  int fd = -1;
  SpeakerRecording* recording = nullptr;
  const char* device_path = nullptr;
};

// Opens the device unless it is open; false when there is none to drive.
bool OpenSpeaker(Speaker& s);
// Lets go of the device without touching the tone (another process may be
// playing on it).
void ReleaseSpeaker(Speaker& s);

void StartTone(Speaker& s, int hertz);
void StopTone(Speaker& s);
void WaitMs(Speaker& s, int milliseconds);

}  // namespace msgsieve

#endif  // MSGSIEVE_CONSOLE_SPEAKER_H_
