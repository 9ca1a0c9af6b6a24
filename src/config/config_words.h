// The words of the configuration that ask for something: the two keywords of
// a recipient group and the alarm modes. Each is recognised only when the
// stored value equals it exactly (letter case and blanks count); any other
// value asks for nothing, and an alarm mode that is neither BEEP nor CW is
// silent. The reader, the notices, the report run, the alarm and the sysop's
// commands all take the words from here.
#ifndef MSGSIEVE_CONFIG_CONFIG_WORDS_H_
#define MSGSIEVE_CONFIG_CONFIG_WORDS_H_

#include <cstdint>
#include <string_view>

namespace msgsieve {

// A hold notice for every held message (the group's second line).
inline constexpr std::string_view kHeldKeyword = "HELDMAIL";
// The held-mail report (the group's third line).
inline constexpr std::string_view kReportKeyword = "REPORT";

// The alarm modes; an empty alarm line is read as kAlarmOff.
inline constexpr std::string_view kAlarmBeep = "BEEP";
inline constexpr std::string_view kAlarmCw = "CW";
inline constexpr std::string_view kAlarmOff = "OFF";
inline constexpr std::string_view kAlarmModes[] = {kAlarmBeep, kAlarmCw, kAlarmOff};

enum class AlarmSound : std::uint8_t { kSilent, kBeep, kMorseHold };

// What a held message sounds under the mode.
inline AlarmSound AlarmSoundOf(std::string_view mode) {
  if (mode == kAlarmBeep) return AlarmSound::kBeep;
  if (mode == kAlarmCw) return AlarmSound::kMorseHold;
  return AlarmSound::kSilent;
}

}  // namespace msgsieve

#endif  // MSGSIEVE_CONFIG_CONFIG_WORDS_H_
