// What --check looks at, gathered before anything is judged or printed
// (gather_facts.h): the FBB directory and the configuration as a run reads
// them, FBB's own settings, FBB's filter m_filter, FBB's users, the report
// run's settings, and what the user the check is for may do with each file.
// The checks (check_rules.h) judge these facts alone and touch no file, so
// that a test can hand them any board.
#ifndef MSGSIEVE_CHECK_CHECK_FACTS_H_
#define MSGSIEVE_CHECK_CHECK_FACTS_H_

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "base/console.h"
#include "check/line_ends.h"
#include "check/user_access.h"
#include "config/filter_config.h"
#include "host/fbb_conf.h"

namespace msgsieve {

struct CheckPath {
  char text[kMaxPath] = {};
  std::string_view View() const { return text; }
  bool Empty() const { return text[0] == '\0'; }
};
void SetPath(CheckPath& path, std::string_view text);

// Who the access checks are for.
enum class CheckUser : std::uint8_t {
  kCaller,    // the caller, not root
  kAs,        // --as USER
  kDirOwner,  // root ran --check without --as: the FBB directory's owner
};

// A file or directory that a run opens, and what the user may do with it.
struct AccessFact {
  bool asked = false;  // the file exists and was judged
  AccessAnswer answer;
};

// FBB's filter program in FBB's filter directory.
enum class FilterKind : std::uint8_t {
  kNotLooked,   // FBB's filter directory is not known
  kMissing,     // no m_filter there (or no such directory)
  kLink,        // a symbolic link to a program
  kScript,      // a file beginning with "#!"
  kProgram,     // another regular file
  kNotRegular,  // a directory, a device, a link to nothing, ...
};

struct FilterFacts {
  FilterKind kind = FilterKind::kNotLooked;
  CheckPath path;                // fdir/m_filter
  CheckPath program;             // the program it runs: the link's end, the script's exec
  bool is_this_program = false;  // program is the msgsieve running --check
  bool script_has_exec = false;  // kScript: a line exec's a program
  bool sets_dir = false;         // kScript: it sets MSGSIEVE_FBB_DIR
  CheckPath dir;                 // the FBB directory the filter runs use
  bool same_dir = false;         // dir is the directory checked
  AccessFact run;                // may FBB's user run it (a script: read and run)
};

// The report run's settings file (/etc/default/msgsieve).
struct ReportSettingsFacts {
  CheckPath file;
  bool found = false;
  int error = 0;          // errno of a failed open, ENOENT included
  bool sets_dir = false;  // it has a MSGSIEVE_FBB_DIR line
  CheckPath dir;          // the FBB directory the report run uses
  bool same_dir = false;
};

// FBB's users, from inf.sys in FBB's data directory.
struct FbbUsersFacts {
  bool read = false;             // the file was read as user records
  CheckPath file;                // empty when FBB's data directory is not known
  int error = 0;                 // errno of a failed open or read
  bool unknown_layout = false;   // its size is no multiple of a user record
  std::int64_t count = 0;        // user records read
  bool known[kMaxEntries] = {};  // recipient n's call is a user's (known[n - 1])
};

// The import path of the configuration, as the file system has it.
struct ImportFacts {
  bool absolute = false;
  CheckPath dir;  // the part before the last "/"
  bool dir_exists = false;
  bool dir_is_directory = false;
  bool file_exists = false;
  bool file_is_directory = false;
  bool has_other_case = false;  // a name beside it equal but for letter case
  CheckPath other_case;
};

struct CheckFacts {
  // The FBB directory.
  CheckPath fbb_dir;
  bool dir_from_environment = false;
  bool dir_exists = false;
  bool dir_is_directory = false;
  CheckPath builtin_dir;  // the build's default, which FBB's runs use without a script

  // The configuration as a run reads it.
  CheckPath config_path;
  bool config_entry = false;  // an entry of that name exists
  bool config_found = false;  // ... and is a regular file, so a run reads it
  int read_error = 0;         // errno of a failed open or read
  LineEndCounts line_ends;
  bool byte_order_mark = false;  // the file begins with UTF-8's EF BB BF
  FilterConfig config;
  // The value lines as read (up to 255 characters), before their fields cut
  // them.
  Text255 bbs_line;
  Text255 import_line;
  Text255 call_lines[kMaxEntries];
  bool ignored_lines = false;  // lines with values after the fifth group
  Text255 first_ignored;       // the first of them
  ImportFacts import;

  // FBB's settings and files.
  FbbSetting fbb_import;
  FbbSetting fbb_fdir;
  FbbSetting fbb_sysop;
  FbbSetting fbb_callsign;
  FbbSetting fbb_data;
  FbbUsersFacts users;
  FilterFacts filter;
  ReportSettingsFacts report;

  // The user and what it may do.
  UserIds user;
  CheckUser user_source = CheckUser::kCaller;
  CheckPath held_log;
  AccessFact dir_access;         // create files in the FBB directory
  AccessFact config_access;      // read the configuration
  AccessFact log_access;         // read and write the held-mail log
  AccessFact import_access;      // read and write the import file
  AccessFact import_dir_access;  // create files beside it
};

}  // namespace msgsieve

#endif  // MSGSIEVE_CHECK_CHECK_FACTS_H_
