// The alarm of a held message: one beep of 1750 Hz for 500 ms in mode
// "BEEP", the word HOLD in Morse code at 800 Hz (2030 ms) in mode "CW",
// silence for every other mode. The modes are compared exactly.
//
// FBB waits for its filter with no time limit and serves nobody meanwhile,
// so a run plays the alarm in a detached process and ends without waiting
// for it (PlayAlarm); where there is no speaker, nothing is played and
// nothing waits.
#ifndef MSGSIEVE_CONSOLE_ALARM_H_
#define MSGSIEVE_CONSOLE_ALARM_H_

#include <string_view>

#include "console/speaker.h"

namespace msgsieve {

inline constexpr int kBeepHz = 1750;
inline constexpr int kBeepMs = 500;
inline constexpr int kMorseHz = 800;
inline constexpr int kDotMs = 40;
inline constexpr int kDashMs = 150;
inline constexpr int kElementGapMs = 40;
inline constexpr int kLetterGapMs = 120;

// Plays the alarm here and now, waits included.
void SoundAlarm(Speaker& s, std::string_view mode);

// Plays the alarm in a detached process and returns at once; releases the
// speaker.
void PlayAlarm(Speaker& s, std::string_view mode);

}  // namespace msgsieve

#endif  // MSGSIEVE_CONSOLE_ALARM_H_
