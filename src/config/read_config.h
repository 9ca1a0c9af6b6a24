// The configuration reader.
//
// The file "C:\FBB\MSGSIEVE.CFG" holds, in this order, the BBS call, the
// import-file path and the alarm mode (value lines), then groups of three
// lines: a recipient call (a value line), a notice keyword and a report
// keyword (plain lines, stored whatever they hold). A value line may follow
// comment lines, which are skipped: a line whose first character is "#", and
// an empty line while the first character of the last non-empty line read
// is "#". Reading stops after the fifth group; later lines set nothing. When
// the file ends, the values still to come are empty (an empty alarm mode is
// "OFF") and the group begun is completed, so even an empty file gives one
// group. A missing file is no error: the configuration stays empty.
//
// The reader takes one line at a time (TakeConfigLine), so it can be fed text
// without a file; ReadConfig drives it from the configuration file.
#ifndef MSGSIEVE_CONFIG_READ_CONFIG_H_
#define MSGSIEVE_CONFIG_READ_CONFIG_H_

#include <cstdint>
#include <string_view>

#include "base/text_file.h"
#include "config/filter_config.h"

namespace msgsieve {

struct ConfigReader {
  // The next line to fill: 0 the BBS call, 1 the import path, 2 the alarm
  // mode, then 3 + 3 * (entry - 1) + k for line k (0 to 2) of a group.
  int next = 0;
  // The first character of the last non-empty line taken.
  char last_first = 0;
  // Comment lines were skipped in search of line `next`: a group whose call
  // line is being looked for has begun, even if the file ends first.
  bool searching = false;
};

// Clears the configuration for a new read.
void StartConfig(FilterConfig& config, ConfigReader& reader);

// Takes the next line of the file; gives true when the reader wants another
// one.
bool TakeConfigLine(ConfigReader& reader, std::string_view line, FilterConfig& config);

// The file ended: fills what is still to come with empty values.
void FinishConfig(ConfigReader& reader, FilterConfig& config);

// What reading the file showed beyond its values, for the run's warning.
struct ConfigFileFacts {
  bool found = false;    // the file exists (a missing one is no error)
  bool lone_lf = false;  // a line as read holds an LF: lines end in LF alone
};

// Reads the configuration file through work and line into config.
ConfigFileFacts ReadConfig(TextFile& work, Text255& line, FilterConfig& config);

}  // namespace msgsieve

#endif  // MSGSIEVE_CONFIG_READ_CONFIG_H_
