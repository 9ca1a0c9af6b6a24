// FBB's own settings in fbb.conf: its import file (the "import" key), so
// that a configuration check can compare it with msgsieve's import path, and
// any other key read the same way.
//
// FBB knows its keys by their first four letters, in any case: a line of
// fbb.conf sets the key "import" when, after leading blanks and tabs, it
// begins with "impo"; the value is what follows the line's first "=", after
// blanks and tabs, to the end of the line (trailing blanks and a CR
// included), and empty without an "=". The last such line counts.
//
// Where FindFbbSetting looks FBB's configuration up, in this order:
//   1. $MSGSIEVE_FBB_CONF, when set and not empty: that file alone (so that
//      tests do not depend on FBB being installed);
//   2. "fbbgetconf KEY", which knows FBB's own rules and $FBBCONF: from
//      the PATH, else /usr/sbin or /usr/local/sbin; run without a shell,
//      with nothing on its standard input and a time limit;
//   3. the first fbb.conf that can be read of $FBBCONF,
//      /etc/ax25/fbb/fbb.conf, /etc/ax25/fbb.conf,
//      /usr/local/etc/ax25/fbb/fbb.conf and /usr/local/etc/ax25/fbb.conf.
#ifndef MSGSIEVE_HOST_FBB_CONF_H_
#define MSGSIEVE_HOST_FBB_CONF_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "host/fbb_host.h"

namespace msgsieve {

inline constexpr const char* kFbbConfOverride = "MSGSIEVE_FBB_CONF";
// How long fbbgetconf may take before it is stopped.
inline constexpr int kFbbGetConfMilliseconds = 3000;

// FBB tells its keys apart by this many leading letters.
inline constexpr std::size_t kFbbKeyLetters = 4;

// True when the line of fbb.conf sets key; *value gets the value.
bool FbbConfKeyLine(std::string_view line, std::string_view key, std::string_view* value);

// Reads key from the fbb.conf at path: *found tells whether a line set it,
// value has the last such line's value. Gives 0, or the errno of the failed
// open.
int ReadFbbConfKey(const char* path, std::string_view key, Text255& value, bool* found);

enum class FbbSettingSource : std::uint8_t {
  kNotFound,    // no fbbgetconf answered and no fbb.conf could be read
  kFbbGetConf,  // "fbbgetconf KEY" printed the value
  kFile,        // read from fbb.conf (file)
};

struct FbbSetting {
  FbbSettingSource source = FbbSettingSource::kNotFound;
  bool has_value = false;  // kFile: the file has a line of the key
  Text255 value;
  bool from_override = false;   // $MSGSIEVE_FBB_CONF named the file
  bool fbbgetconf_ran = false;  // an fbbgetconf was started (and failed, unless kFbbGetConf)
  int error = 0;                // $MSGSIEVE_FBB_CONF: the errno of its failed open
  char file[kMaxPath] = {};     // kFile, or the file $MSGSIEVE_FBB_CONF named
};

void FindFbbSetting(std::string_view key, FbbSetting& setting);

// The most keys FindFbbSettings looks up at once.
inline constexpr int kMaxFbbKeys = 8;

// FindFbbSetting for count keys (at most kMaxFbbKeys) at once, with one
// "fbbgetconf KEY..." for all of them (it prints one line a key; when it
// fails, for an unknown key for one, each key is read from fbb.conf).
void FindFbbSettings(const std::string_view* keys, int count, FbbSetting* settings);

// Step 3 alone: key from the first fbb.conf that can be read of $FBBCONF and
// the four usual places; no fbbgetconf runs (a filter run uses it, and must
// stay fast). setting.source stays kNotFound when none can be read.
void ReadFirstFbbConf(std::string_view key, FbbSetting& setting);

}  // namespace msgsieve

#endif  // MSGSIEVE_HOST_FBB_CONF_H_
