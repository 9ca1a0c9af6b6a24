// FBB's own setting of its import file (the "import" key of fbb.conf), so
// that a configuration check can compare it with msgsieve's import path.
//
// FBB knows its keys by their first four letters, in any case: a line of
// fbb.conf sets the import file when, after leading blanks and tabs, it
// begins with "impo"; the value is what follows the line's first "=", after
// blanks and tabs, to the end of the line (trailing blanks and a CR
// included), and empty without an "=". The last such line counts.
//
// Where FBB's configuration is looked up, in this order:
//   1. $MSGSIEVE_FBB_CONF, when set and not empty: that file alone (so that
//      tests do not depend on FBB being installed);
//   2. "fbbgetconf import", which knows FBB's own rules and $FBBCONF: from
//      the PATH, else /usr/sbin or /usr/local/sbin; run without a shell,
//      with nothing on its standard input and a time limit;
//   3. the first fbb.conf that can be read of $FBBCONF,
//      /etc/ax25/fbb/fbb.conf, /etc/ax25/fbb.conf,
//      /usr/local/etc/ax25/fbb/fbb.conf and /usr/local/etc/ax25/fbb.conf.
#ifndef MSGSIEVE_HOST_FBB_CONF_H_
#define MSGSIEVE_HOST_FBB_CONF_H_

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "host/fbb_host.h"

namespace msgsieve {

inline constexpr const char* kFbbConfOverride = "MSGSIEVE_FBB_CONF";
// How long fbbgetconf may take before it is stopped.
inline constexpr int kFbbGetConfMilliseconds = 3000;

// True when the line of fbb.conf sets the import file; *value gets the value.
bool FbbConfImportLine(std::string_view line, std::string_view* value);

enum class FbbImportSource : std::uint8_t {
  kNotFound,    // no fbbgetconf answered and no fbb.conf could be read
  kFbbGetConf,  // "fbbgetconf import" printed the value
  kFile,        // read from fbb.conf (file)
};

struct FbbImportSetting {
  FbbImportSource source = FbbImportSource::kNotFound;
  bool has_value = false;  // kFile: the file has an import line
  Text255 value;
  bool from_override = false;   // $MSGSIEVE_FBB_CONF named the file
  bool fbbgetconf_ran = false;  // an fbbgetconf was started (and failed, unless kFbbGetConf)
  int error = 0;                // $MSGSIEVE_FBB_CONF: the errno of its failed open
  char file[kMaxPath] = {};     // kFile, or the file $MSGSIEVE_FBB_CONF named
};

void FindFbbImportSetting(FbbImportSetting& setting);

}  // namespace msgsieve

#endif  // MSGSIEVE_HOST_FBB_CONF_H_
