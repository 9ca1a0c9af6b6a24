// The board's settings: the optional file "msgsieve.conf" in the FBB
// directory (that name exactly: looking for it costs one open, since most
// boards have none), read once per filter run after the configuration. Without it a run judges
// exactly as it always has.
//
// The file has lines "name = value" ending in LF or CR LF; blanks and tabs
// around the name, the "=" and the value do not count, nor do empty lines;
// a "#" begins a comment that runs to the end of the line. Names and values
// are compared without regard to ASCII letter case. The settings:
//
//   text = cp437 | utf-8   what the body's bytes are: code page 437 (the
//                          default), or UTF-8, where every well-formed
//                          sequence of two to four bytes is one ordinary
//                          character
//   garbage-limit = N      the garbage percentage, a whole number from 1 to
//                          100, at and above which the garbage rule holds
//                          (default: the rule's own, analysis/
//                          garbage_check.h)
//
// Any other name, a line without "=", a bad value or one out of range sets
// nothing: the default stands for it, and the run warns once on standard
// error, naming the (first such) line; judging never stops for it. A later
// line for the same name replaces an earlier one.
//
// The reader takes one line at a time (TakeSettingsLine), so it can be fed
// text without a file; ReadSettings drives it from the file.
#ifndef MSGSIEVE_CONFIG_SETTINGS_H_
#define MSGSIEVE_CONFIG_SETTINGS_H_

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "base/console.h"
#include "base/stderr_line.h"

namespace msgsieve {

inline constexpr std::string_view kSettingsFileName = "msgsieve.conf";
inline constexpr std::string_view kTextName = "text";
inline constexpr std::string_view kGarbageLimitName = "garbage-limit";
inline constexpr std::string_view kCp437Value = "cp437";
inline constexpr std::string_view kUtf8Value = "utf-8";
inline constexpr int kLowestGarbageLimit = 1;
inline constexpr int kHighestGarbageLimit = 100;
// Problems kept with their lines; more are only counted.
inline constexpr int kKeptSettingsProblems = 8;

enum class TextSetting : std::uint8_t { kCp437, kUtf8 };

enum class SettingsFault : std::uint8_t {
  kNoEquals,         // a line that is no comment and holds no "="
  kUnknownName,      // a name that is no setting
  kBadText,          // text is neither cp437 nor utf-8
  kBadGarbageLimit,  // garbage-limit is no whole number from 1 to 100
};

struct SettingsProblem {
  std::int64_t line = 0;  // from 1
  SettingsFault fault = SettingsFault::kNoEquals;
  BoundedString<40> what;  // the name, the value, or the line, cut
};

struct Settings {
  TextSetting text = TextSetting::kCp437;
  std::int64_t text_line = 0;  // the line that set it; 0: the default
  int garbage_limit = 0;       // 1 to 100; 0: none given, the rule's own
  std::int64_t garbage_limit_line = 0;
  std::int64_t problem_count = 0;
  SettingsProblem problems[kKeptSettingsProblems];  // the first ones
};

struct SettingsReader {
  std::int64_t line = 0;  // lines taken so far
};

// Clears the settings for a new read: every setting at its default.
void StartSettings(Settings& settings, SettingsReader& reader);

// Takes the next line of the file, without its LF (a CR before it is
// dropped here).
void TakeSettingsLine(SettingsReader& reader, std::string_view line, Settings& settings);

// What reading the file showed.
struct SettingsFileFacts {
  bool found = false;        // the file exists (a missing one is no problem)
  int read_error = 0;        // errno of a failed open or read; the defaults stand
  bool not_regular = false;  // no regular file: not read, the defaults stand
  char path[kMaxPath] = {};  // the file's path, as found
};

// Reads the settings file from the FBB directory into settings (the
// defaults when it is missing or cannot be read). Never ends the run.
SettingsFileFacts ReadSettings(Settings& settings);

// "line N: <what is wrong>, <what stands instead>", for the warning and
// --check.
BoundedString<120> DescribeSettingsProblem(const SettingsProblem& problem);

// Puts the run's one warning about the settings file into line; false when
// there is nothing to warn of (no file, or a file without problems).
bool FormatSettingsWarning(const SettingsFileFacts& facts, const Settings& settings,
                           StderrLine& line);
void WarnSettingsProblems(const SettingsFileFacts& facts, const Settings& settings);

}  // namespace msgsieve

#endif  // MSGSIEVE_CONFIG_SETTINGS_H_
