#include "check/check_config.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "config/filter_config.h"
#include "config/notice_recipients.h"
#include "config/read_config.h"
#include "host/fbb_conf.h"
#include "host/fbb_host.h"
#include "check/check_settings.h"
#include "check/line_ends.h"

namespace msgsieve {

namespace {

// Field sizes that a value may exceed only to be cut, and the longest call
// FBB takes an import message for.
constexpr std::size_t kBbsCallField = 6;
constexpr std::size_t kImportPathField = 50;
constexpr std::size_t kLongestFbbCall = 6;

struct Path {
  char text[kMaxPath] = {};
  std::string_view View() const { return text; }
};

void SetPath(Path& p, std::string_view s) {
  std::size_t n = s.size() < kMaxPath - 1 ? s.size() : kMaxPath - 1;
  std::memcpy(p.text, s.data(), n);
  p.text[n] = '\0';
}

// Everything the check looks at, gathered before anything is printed.
struct CheckState {
  const char* fbb_dir = nullptr;
  bool dir_from_environment = false;
  bool dir_exists = false;
  bool dir_is_directory = false;
  Path config_path;
  bool config_entry = false;  // an entry of that name exists
  bool config_found = false;  // ... and is a regular file, so a run reads it
  int read_error = 0;         // errno of a failed open or read
  LineEndCounts line_ends;
  FilterConfig config;
  // The value lines as read (up to 255 characters), before their fields cut
  // them.
  Text255 bbs_line;
  Text255 import_line;
  Text255 call_lines[kMaxEntries];
  bool ignored_lines = false;  // lines with values after the fifth group
  FbbImportSetting fbb;
  UserIds user;
  bool user_given = false;
  Path held_log;
};

// --- gathering ------------------------------------------------------------

bool StatPath(const char* path, struct stat* st) {
  return ::stat(path, st) == 0;
}

void NoteValueLine(CheckState& s, int index, std::string_view line) {
  if (index == 0) Assign(s.bbs_line, line);
  if (index == 1) Assign(s.import_line, line);
  if (index >= 3 && (index - 3) % 3 == 0 && (index - 3) / 3 < kMaxEntries) {
    Assign(s.call_lines[(index - 3) / 3], line);
  }
}

// The configuration through the reader of every run: ReadConfig's loop,
// with the failures and the lines noted instead of ending the run.
void ReadAsRunDoes(CheckState& s, RunChannels& io) {
  ConfigReader reader;
  StartConfig(s.config, reader);
  if (!s.config_found) return;
  if (int error = CountFileLineEnds(s.config_path.text, s.line_ends)) {
    s.read_error = error;
    return;
  }
  TextFile& work = io.WorkFile;
  Text255& line = io.LineBuffer;
  BindFbbFile(work, kConfigFileName);
  if (OpenRead(work) != kIoOk) {
    s.read_error = EIO;
    return;
  }
  bool more = true;
  bool at_end = false;
  do {
    if (ReadLine(work, line) != kIoOk) break;
    const int index = reader.next;
    more = TakeConfigLine(reader, line, s.config);
    if (reader.next != index) NoteValueLine(s, index, line);
    if (AtEnd(work, &at_end) != kIoOk) break;
  } while (more && !at_end);
  FinishConfig(reader, s.config);
  // A run stops reading after the fifth group; what follows is lost.
  while (!more && !at_end) {
    if (ReadLine(work, line) != kIoOk) break;
    if (!line.Empty() && line.chars[0] != '#') s.ignored_lines = true;
    if (AtEnd(work, &at_end) != kIoOk) break;
  }
  (void)Close(work);
}

void Gather(CheckState& s, const UserIds* as_user, RunChannels& io) {
  s.fbb_dir = FbbDirectory();
  const char* env = std::getenv("MSGSIEVE_FBB_DIR");
  s.dir_from_environment = env != nullptr && env[0] != '\0';
  struct stat st;
  s.dir_exists = StatPath(s.fbb_dir, &st);
  s.dir_is_directory = s.dir_exists && S_ISDIR(st.st_mode);
  if (!ResolveFbbFile(kConfigFileName, s.config_path.text, kMaxPath)) s.config_path.text[0] = '\0';
  s.config_entry = s.config_path.text[0] != '\0' && StatPath(s.config_path.text, &st);
  s.config_found = s.config_entry && S_ISREG(st.st_mode);
  ReadAsRunDoes(s, io);
  if (!ResolveFbbFile(kHeldLogFileName, s.held_log.text, kMaxPath)) s.held_log.text[0] = '\0';
  FindFbbImportSetting(s.fbb);
  if (as_user != nullptr) {
    s.user = *as_user;
    s.user_given = true;
  } else {
    CallerIds(s.user);
  }
}

// --- the value lines ----------------------------------------------------------

void PutAlarm(PlainOut& out, std::string_view mode) {
  Put(out, "alarm: ");
  PutQuoted(out, mode);
  if (Equal(mode, "BEEP")) {
    PutLine(out, " (one tone)");
  } else if (Equal(mode, "CW")) {
    PutLine(out, " (HOLD in Morse code)");
  } else {
    PutLine(out, " (silent)");
  }
}

void PutYesNo(PlainOut& out, bool yes) {
  Put(out, yes ? " (yes)" : " (no)");
}

void PutUserName(PlainOut& out, const UserIds& u) {
  if (u.name.Empty()) {
    Put(out, "uid ");
    PutInt(out, u.uid);
  } else {
    Put(out, u.name);
  }
}

void PutFbbSetting(PlainOut& out, const FbbImportSetting& f) {
  Put(out, "FBB's import setting: ");
  if (f.source == FbbImportSource::kFbbGetConf) {
    PutQuoted(out, f.value);
    PutLine(out, " (fbbgetconf import)");
  } else if (f.source == FbbImportSource::kFile && f.has_value) {
    PutQuoted(out, f.value);
    Put(out, " (import line of ");
    Put(out, f.file);
    PutLine(out, ")");
  } else if (f.source == FbbImportSource::kFile) {
    Put(out, "none in ");
    Put(out, f.file);
    PutLine(out, " (FBB takes its built-in default; not compared)");
  } else if (f.from_override) {
    Put(out, "not found (");
    Put(out, kFbbConfOverride);
    Put(out, " names ");
    Put(out, f.file);
    Put(out, ": ");
    Put(out, std::strerror(f.error));
    PutLine(out, "; not compared)");
  } else {
    Put(out, f.fbbgetconf_ran ? "not found (fbbgetconf import failed" : "not found (no fbbgetconf");
    PutLine(out, ", no fbb.conf in /etc/ax25 or /usr/local/etc/ax25; not compared)");
  }
}

void PutValues(const CheckState& s, PlainOut& out) {
  Put(out, "FBB directory: ");
  Put(out, s.fbb_dir);
  PutLine(out, s.dir_from_environment ? " (from MSGSIEVE_FBB_DIR)"
                                      : " (built-in default; MSGSIEVE_FBB_DIR is not set)");
  Put(out, "configuration: ");
  Put(out, s.config_path.View());
  PutLine(out, s.config_found ? "" : (s.config_entry ? " (no regular file)" : " (missing)"));
  if (s.config_found && s.read_error == 0) {
    const LineEndCounts& c = s.line_ends;
    Put(out, "line ends: ");
    Put(out, LineEndsName(ClassifyLineEnds(c)));
    if (ClassifyLineEnds(c) == LineEnds::kMixed) {
      Put(out, " (");
      PutInt(out, c.crlf);
      Put(out, " CR LF, ");
      PutInt(out, c.cr);
      Put(out, " CR alone, ");
      PutInt(out, c.lf);
      Put(out, " LF alone)");
    }
    NewLine(out);
    const FilterConfig& cfg = s.config;
    Put(out, "BBS call: ");
    PutQuoted(out, cfg.BbsCall);
    NewLine(out);
    Put(out, "import path: ");
    PutQuoted(out, cfg.ImportPath);
    NewLine(out);
    PutAlarm(out, cfg.AlarmMode);
    for (int i = 0; i < cfg.EntryCount && i < kMaxEntries; ++i) {
      const NoticeEntry& e = cfg.Entries[i];
      Put(out, "recipient ");
      PutInt(out, i + 1);
      Put(out, ": ");
      PutQuoted(out, e.To);
      Put(out, ", notices ");
      PutQuoted(out, e.HeldKeyword);
      PutYesNo(out, Equal(e.HeldKeyword, kHeldKeyword));
      Put(out, ", report ");
      PutQuoted(out, e.ReportKeyword);
      PutYesNo(out, Equal(e.ReportKeyword, kReportKeyword));
      NewLine(out);
    }
  }
  PutFbbSetting(out, s.fbb);
  Put(out, "user: ");
  PutUserName(out, s.user);
  PutLine(out, s.user_given ? " (--as)" : " (the caller)");
}

// --- the problems ----------------------------------------------------------------

struct Report {
  PlainOut& out;
  int problems = 0;
};

void Problem(Report& r) {
  ++r.problems;
  Put(r.out, "problem: ");
}
void Fix(Report& r) {
  Put(r.out, "; fix: ");
}

constexpr std::string_view kLineEndFix = "sed -i 's/\\r*$/\\r/' ";

void CheckDirectory(const CheckState& s, Report& r) {
  if (s.dir_is_directory) return;
  Problem(r);
  Put(r.out, "the FBB directory ");
  Put(r.out, s.fbb_dir);
  Put(r.out, s.dir_exists ? " is no directory" : " does not exist");
  Put(r.out, ": held messages cannot be logged (run-time error 3)");
  Fix(r);
  PutLine(r.out, "create it, or set MSGSIEVE_FBB_DIR to the directory that holds MSGSIEVE.CFG");
}

void CheckFile(const CheckState& s, Report& r) {
  PlainOut& out = r.out;
  if (!s.config_found) {
    Problem(r);
    Put(out, s.config_entry ? "the configuration " : "no configuration file ");
    Put(out, s.config_path.View());
    Put(out, s.config_entry ? " is no regular file, so it is not read" : "");
    Put(out, ": held messages bring no notice and no alarm, and /REPORT drops the held-mail log");
    Fix(r);
    PutLine(out, "write one (man 5 msgsieve.cfg)");
    return;
  }
  if (s.read_error != 0) {
    Problem(r);
    Put(out, "cannot read ");
    Put(out, s.config_path.View());
    Put(out, ": ");
    Put(out, std::strerror(s.read_error));
    Fix(r);
    PutLine(out, "make it readable");
    return;
  }
  const LineEnds kind = ClassifyLineEnds(s.line_ends);
  if (kind == LineEnds::kLfOnly || kind == LineEnds::kMixed) {
    Problem(r);
    Put(out, "the lines of ");
    Put(out, s.config_path.View());
    Put(out, kind == LineEnds::kLfOnly
                 ? " end in LF alone, so msgsieve reads the whole file as one line"
                 : " end in mixed ways, and every line must end in CR LF: a lone LF ends no "
                   "line, and a CR before CR LF makes an empty line of its own");
    Fix(r);
    Put(out, kLineEndFix);
    PutLine(out, s.config_path.View());
  }
}

// A value line that holds an LF is part of a file with LF line ends, which
// is told of on its own.
bool HoldsLf(std::string_view line) {
  return line.find('\n') != std::string_view::npos;
}

void CheckBbsCall(const CheckState& s, Report& r) {
  PlainOut& out = r.out;
  const FilterConfig& c = s.config;
  if (c.BbsCall.Empty()) {
    Problem(r);
    Put(out, "no BBS call: notices and reports would be sent from an empty call");
    Fix(r);
    PutLine(out, "put this board's call on the first value line");
  } else if (s.bbs_line.length > kBbsCallField && !HoldsLf(s.bbs_line)) {
    Problem(r);
    Put(out, "the BBS call line ");
    PutQuoted(out, s.bbs_line);
    Put(out, " has more than 6 characters and is cut to ");
    PutQuoted(out, c.BbsCall);
    Fix(r);
    PutLine(out, "give the board's call alone, at most 6 characters");
  }
  if (Equal(c.BbsCall, kOwnerCall)) {
    Problem(r);
    Put(out,
        "the BBS call is QQ0AAA, the owner's call built into msgsieve: every summary carries "
        "the detail block, and MSGSIEVE.RPT and RLINES.TXT grow without limit");
    Fix(r);
    PutLine(out, "put this board's own call on the first value line");
  }
}

// The part of path before its last "/" ("/" for a file in the root).
Path DirectoryOf(std::string_view path) {
  Path dir;
  std::size_t slash = path.rfind('/');
  SetPath(dir, slash == 0 ? std::string_view("/") : path.substr(0, slash));
  return dir;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToUpper(a[i]) != ToUpper(b[i])) return false;
  }
  return true;
}

// The smallest entry of dir that equals name but for letter case; false
// when there is none.
bool FindOtherCase(const char* dir, std::string_view name, Path& found) {
  DIR* d = ::opendir(dir);
  if (d == nullptr) return false;
  bool any = false;
  while (dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == name || !EqualIgnoringCase(entry, name)) continue;
    if (!any || entry < found.View()) SetPath(found, entry);
    any = true;
  }
  ::closedir(d);
  return any;
}

void CheckImportPath(const CheckState& s, Report& r) {
  PlainOut& out = r.out;
  const std::string_view path = s.config.ImportPath;
  if (path.empty()) {
    Problem(r);
    Put(out, "no import path: hold notices and reports are not written to FBB's import file");
    Fix(r);
    PutLine(out, "put the path that fbbgetconf import prints on the second value line");
    return;
  }
  if (s.import_line.length > kImportPathField && !HoldsLf(s.import_line)) {
    Problem(r);
    Put(out, "the import path ");
    PutQuoted(out, s.import_line);
    Put(out, " has ");
    PutInt(out, s.import_line.length);
    Put(out, " characters and is cut to its first 50, ");
    PutQuoted(out, path);
    Fix(r);
    PutLine(out,
            "give FBB an import file whose path has at most 50 characters (the import key of "
            "fbb.conf) and put that path here");
  }
  if (path.find_first_of("*?") != std::string_view::npos) {
    Problem(r);
    Put(out, "the import path ");
    PutQuoted(out, path);
    Put(out, " holds * or ?, which msgsieve takes for wildcards when it looks for the file");
    Fix(r);
    PutLine(out, "give the import file's plain path");
  }
  if (path[0] != '/') {
    Problem(r);
    Put(out, "the import path ");
    PutQuoted(out, path);
    Put(out,
        " is relative: it is taken from the directory FBB runs the filter in, where FBB does "
        "not import from");
    Fix(r);
    PutLine(out, "give the full path that fbbgetconf import prints");
  } else {
    const Path dir = DirectoryOf(path);
    struct stat st;
    Path whole;
    SetPath(whole, path);
    if (!StatPath(dir.text, &st) || !S_ISDIR(st.st_mode)) {
      Problem(r);
      Put(out, "the import file's directory ");
      Put(out, dir.View());
      Put(out, StatPath(dir.text, &st) ? " is no directory" : " does not exist");
      Put(out, ": held messages end in run-time error 3");
      Fix(r);
      PutLine(out, "correct the import path, or create the directory");
    } else if (path.back() == '/' || (StatPath(whole.text, &st) && S_ISDIR(st.st_mode))) {
      Problem(r);
      Put(out, "the import path ");
      PutQuoted(out, path);
      Put(out, " names a directory");
      Fix(r);
      PutLine(out, "give the path of FBB's import file, normally mail.in");
    } else if (!StatPath(whole.text, &st)) {
      const std::string_view name = path.substr(path.rfind('/') + 1);
      Path other;
      if (FindOtherCase(dir.text, name, other)) {
        Problem(r);
        Put(out, "the import file ");
        Put(out, path);
        Put(out, " does not exist, but ");
        Put(out, other.View());
        Put(out, " does beside it: msgsieve would create ");
        Put(out, name);
        Put(out, " there, which FBB never reads");
        Fix(r);
        Put(out, "spell the file name as ");
        PutLine(out, other.View());
      }
    }
  }
  const FbbImportSetting& f = s.fbb;
  if (f.has_value && !Equal(f.value, path)) {
    Problem(r);
    Put(out, "the import path ");
    PutQuoted(out, path);
    Put(out, " is not FBB's import setting ");
    PutQuoted(out, f.value);
    Put(out, ", so FBB never reads the notices");
    Fix(r);
    Put(out, "put ");
    PutQuoted(out, f.value);
    PutLine(out, " on the second value line");
  }
}

// The text with blanks and tabs cut from both ends.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// True when value is meant as keyword but is not it exactly.
bool NearMiss(std::string_view value, std::string_view keyword) {
  return !Equal(value, keyword) && EqualIgnoringCase(Trimmed(value), keyword);
}

void CheckAlarm(const CheckState& s, Report& r) {
  const std::string_view mode = s.config.AlarmMode;
  if (!NearMiss(mode, "BEEP") && !NearMiss(mode, "CW") && !NearMiss(mode, "OFF")) return;
  Problem(r);
  Put(r.out, "the alarm ");
  PutQuoted(r.out, mode);
  Put(r.out, " is none of BEEP, CW and OFF (upper case, no blanks), so it is silent");
  Fix(r);
  PutLine(r.out, "write BEEP, CW or OFF");
}

void PutRecipient(PlainOut& out, int n) {
  Put(out, "recipient ");
  PutInt(out, n);
}

void CheckKeyword(Report& r, int n, std::string_view what, std::string_view value,
                  std::string_view keyword) {
  PlainOut& out = r.out;
  if (!value.empty() && value[0] == '#') {
    Problem(r);
    PutRecipient(out, n);
    Put(out, "'s ");
    Put(out, what);
    Put(out, " keyword line ");
    PutQuoted(out, value);
    Put(out,
        " is a comment inside a group: it is taken as the keyword, and every later line moves "
        "one place");
    Fix(r);
    PutLine(out, "put comments before a group's call only");
  } else if (NearMiss(value, keyword)) {
    Problem(r);
    PutRecipient(out, n);
    Put(out, "'s ");
    Put(out, what);
    Put(out, " keyword ");
    PutQuoted(out, value);
    Put(out, " is not ");
    Put(out, keyword);
    Put(out, " (upper case, no blanks), so it asks for nothing");
    Fix(r);
    Put(out, "write ");
    PutLine(out, keyword);
  }
}

void CheckRecipients(const CheckState& s, Report& r) {
  PlainOut& out = r.out;
  const FilterConfig& c = s.config;
  for (int i = 0; i < c.EntryCount && i < kMaxEntries; ++i) {
    const NoticeEntry& e = c.Entries[i];
    const bool asks = Equal(e.HeldKeyword, kHeldKeyword) || Equal(e.ReportKeyword, kReportKeyword);
    if (s.call_lines[i].length > kLongestFbbCall) {
      Problem(r);
      PutRecipient(out, i + 1);
      Put(out, "'s call ");
      PutQuoted(out, s.call_lines[i]);
      Put(out, " has more than 6 characters: FBB discards messages to it");
      Fix(r);
      PutLine(out, "give the call alone, at most 6 characters");
    } else if (e.To.Empty() && asks) {
      Problem(r);
      PutRecipient(out, i + 1);
      Put(out, " has no call, but asks for notices or reports: FBB discards them");
      Fix(r);
      PutLine(out, "put the recipient's call on the group's first line");
    }
    CheckKeyword(r, i + 1, "notice", e.HeldKeyword, kHeldKeyword);
    CheckKeyword(r, i + 1, "report", e.ReportKeyword, kReportKeyword);
  }
  if (!c.WantHeldNotice) {
    Problem(r);
    Put(out, "no recipient is marked HELDMAIL: held messages bring ");
    Put(out, SendsDefaultNotice(c) ? "only the one notice to QQ0AAA, the owner's call built into "
                                     "msgsieve"
                                   : "no notice");
    Fix(r);
    PutLine(out, "write HELDMAIL on the second line of the sysop's group");
  }
  if (!AnyReportRecipient(c)) {
    Problem(r);
    Put(out,
        "no recipient is marked REPORT: msgsieve /REPORT drops the held-mail records "
        "unreported");
    Fix(r);
    PutLine(out, "write REPORT on the third line of the sysop's group");
  }
  if (s.ignored_lines) {
    Problem(r);
    Put(out, "lines after the fifth recipient group are ignored: at most five groups are read");
    Fix(r);
    PutLine(out, "keep five groups at most");
  }
}

// One access problem: "<user> may not <what> <path> (<why>): <effect>".
void CheckAccess(const CheckState& s, Report& r, const char* path, int want, std::string_view what,
                 std::string_view effect) {
  const AccessAnswer a = MayAccess(path, s.user_given ? &s.user : nullptr, want);
  if (a.error == 0) return;
  PlainOut& out = r.out;
  Problem(r);
  Put(out, "the user ");
  PutUserName(out, s.user);
  Put(out, " may not ");
  Put(out, what);
  Put(out, " ");
  Put(out, path);
  Put(out, " (");
  if (a.blocked_at[0] != '\0') {
    Put(out, "no search permission on ");
    Put(out, a.blocked_at);
  } else {
    Put(out, std::strerror(a.error));
  }
  Put(out, "): ");
  Put(out, effect);
  Fix(r);
  Put(out, "let ");
  PutUserName(out, s.user);
  PutLine(out, " write there (chown or chmod), or run FBB and the report as a user that may");
}

void CheckAccessAll(const CheckState& s, Report& r) {
  struct stat st;
  if (!s.dir_is_directory) return;
  CheckAccess(s, r, s.fbb_dir, W_OK | X_OK, "create files in the FBB directory",
              "a held message ends in run-time error 5");
  // The caller's own failure to read it is told above already.
  if (s.config_found && (s.user_given || s.read_error == 0)) {
    CheckAccess(s, r, s.config_path.text, R_OK, "read the configuration",
                "every filter run ends in run-time error 5");
  }
  if (s.held_log.text[0] != '\0' && StatPath(s.held_log.text, &st)) {
    CheckAccess(s, r, s.held_log.text, R_OK | W_OK, "read and write the held-mail log",
                "a held message or the report run ends in run-time error 5");
  }
  const std::string_view path = s.config.ImportPath;
  if (!s.config_found || path.empty() || path[0] != '/' || path.back() == '/') return;
  Path whole;
  SetPath(whole, path);
  const Path dir = DirectoryOf(path);
  if (!StatPath(dir.text, &st) || !S_ISDIR(st.st_mode)) return;
  if (StatPath(whole.text, &st)) {
    if (S_ISDIR(st.st_mode)) return;
    CheckAccess(s, r, whole.text, W_OK, "write to the import file",
                "a held message ends in run-time error 5");
  }
  CheckAccess(s, r, dir.text, W_OK | X_OK, "create files in",
              "msgsieve creates the import file and FBB's import lock there");
}

}  // namespace

int CheckConfiguration(const UserIds* as_user, RunChannels& io, PlainOut& out) {
  static CheckState s;
  s = CheckState{};
  Gather(s, as_user, io);
  PutValues(s, out);

  Report r{out};
  CheckDirectory(s, r);
  CheckFile(s, r);
  if (s.config_found && s.read_error == 0) {
    CheckBbsCall(s, r);
    CheckImportPath(s, r);
    CheckAlarm(s, r);
    CheckRecipients(s, r);
  }
  CheckAccessAll(s, r);
  r.problems += CheckSettings(out);

  if (r.problems == 0) {
    PutLine(out, "no problems found");
    return 0;
  }
  PutInt(out, r.problems);
  PutLine(out, r.problems == 1 ? " problem found" : " problems found");
  return 1;
}

}  // namespace msgsieve
