/*
 * Collects, in one CheckFacts, what the checks later judge. GatherFacts first settles the
 * directory and paths, then reads the configuration through the run's own reader, and only then
 * looks at the import file, FBB's settings, the user and the access rights. The order is needed:
 * the import facts use the path just read, and the access facts use the user and the import facts.
 * Failures are noted in the facts and do not stop the gathering.
 */
#include "check/gather_facts.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "config/read_config.h"
#include "host/fbb_host.h"

#ifndef MSGSIEVE_DEFAULTS_FILE
#define MSGSIEVE_DEFAULTS_FILE "/etc/default/msgsieve"
#endif

namespace msgsieve {

// A text that is too long is cut to kMaxPath - 1 bytes, so the result always ends in a null. s
// itself needs none.
void SetPath(CheckPath& p, std::string_view s) {
  std::size_t n = s.size() < kMaxPath - 1 ? s.size() : kMaxPath - 1;
  std::memcpy(p.text, s.data(), n);
  p.text[n] = '\0';
}

namespace {

bool StatPath(const char* path, struct stat* st) {
  return ::stat(path, st) == 0;
}

void NoteValueLine(CheckFacts& f, int index, std::string_view line) {
  if (index == 0) Assign(f.bbs_line, line);
  if (index == 1) Assign(f.import_line, line);
  if (index >= 3 && (index - 3) % 3 == 0 && (index - 3) / 3 < kMaxEntries) {
    Assign(f.call_lines[(index - 3) / 3], line);
  }
}

bool BeginsWithMark(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  unsigned char head[3] = {};
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  return n == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
}

// The configuration through the reader of every run: ReadConfig's loop,
// with the failures and the lines noted instead of ending the run.
void ReadAsRunDoes(CheckFacts& f, RunChannels& io) {
  ConfigReader reader;
  // Comes before the test for a file, so that f.config is set up even when there is none to read.
  StartConfig(f.config, reader);
  if (!f.config_found) return;
  if (int error = CountFileLineEnds(f.config_path.text, f.line_ends)) {
    f.read_error = error;
    return;
  }
  f.byte_order_mark = BeginsWithMark(f.config_path.text);
  TextFile& work = io.WorkFile;
  Text255& line = io.LineBuffer;
  BindFbbFile(work, kConfigFileName);
  if (OpenRead(work) != kIoOk) {
    // OpenRead gives a code of its own and no errno value, so EIO stands in for strerror to
    // describe.
    f.read_error = EIO;
    return;
  }
  bool more = true;
  bool at_end = false;
  do {
    if (ReadLine(work, line) != kIoOk) break;
    // TakeConfigLine moves next on when it takes a line as a value. Comparing with the number from
    // before tells those lines from the others, and index is the place the line filled.
    const int index = reader.next;
    more = TakeConfigLine(reader, line, f.config);
    if (reader.next != index) NoteValueLine(f, index, line);
    if (AtEnd(work, &at_end) != kIoOk) break;
  } while (more && !at_end);
  FinishConfig(reader, f.config);
  // A run stops reading after the fifth group; what follows is lost.
  while (!more && !at_end) {
    if (ReadLine(work, line) != kIoOk) break;
    // Only the first lost line that holds a value is kept; comments and empty lines after the last
    // group lose nothing.
    if (!line.Empty() && line.chars[0] != '#' && !f.ignored_lines) {
      f.ignored_lines = true;
      Assign(f.first_ignored, line);
    }
    if (AtEnd(work, &at_end) != kIoOk) break;
  }
  (void)Close(work);
}

// The smallest entry of dir that equals name but for letter case; false
// when there is none.
bool FindOtherCase(const char* dir, std::string_view name, CheckPath& found) {
  DIR* d = ::opendir(dir);
  if (d == nullptr) return false;
  bool any = false;
  while (dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == name || !EqualIgnoringCase(entry, name)) continue;
    // Directory entries come in no fixed order, so taking the smallest name gives the same answer
    // on every run.
    if (!any || entry < found.View()) SetPath(found, entry);
    any = true;
  }
  ::closedir(d);
  return any;
}

void GatherImport(CheckFacts& f) {
  ImportFacts& im = f.import;
  const std::string_view path = f.config.ImportPath;
  im.absolute = !path.empty() && path[0] == '/';
  // A relative path is not looked up, so every later import fact stays false.
  if (!im.absolute) return;
  const std::size_t slash = path.rfind('/');
  // For "/mail.in" the slash is at 0 and the text before it is empty, so the root is named
  // outright; "/fbb/mail.in" gives "/fbb".
  SetPath(im.dir, slash == 0 ? std::string_view("/") : path.substr(0, slash));
  CheckPath whole;
  SetPath(whole, path);
  struct stat st;
  im.dir_exists = StatPath(im.dir.text, &st);
  im.dir_is_directory = im.dir_exists && S_ISDIR(st.st_mode);
  if (!im.dir_is_directory) return;
  im.file_exists = StatPath(whole.text, &st);
  im.file_is_directory = im.file_exists && S_ISDIR(st.st_mode);
  if (!im.file_exists) {
    im.has_other_case = FindOtherCase(im.dir.text, Tail(path, slash + 1), im.other_case);
  }
}

void Judge(const CheckFacts& f, AccessFact& a, const char* path, int want) {
  a.asked = true;
  a.answer = MayAccess(path, f.user_source == CheckUser::kCaller ? nullptr : &f.user, want);
}

void GatherUser(const UserIds* as_user, CheckFacts& f) {
  if (as_user != nullptr) {
    f.user = *as_user;
    f.user_source = CheckUser::kAs;
    return;
  }
  CallerIds(f.user);
  // A caller who is not root is judged as himself, and user_source stays as it was.
  if (f.user.uid != 0) return;
  // Root may do everything; FBB's filter runs are the directory owner's.
  f.user_source = CheckUser::kDirOwner;
  struct stat st;
  // If the directory is missing or root's own, root's ids stay in f.user.
  if (!StatPath(f.fbb_dir.text, &st) || st.st_uid == 0) return;
  if (!LookUpUid(st.st_uid, f.user)) {
    // An owner without an account entry still has ids: the directory's own are used, with its
    // group as the only one.
    f.user = UserIds{};
    f.user.uid = st.st_uid;
    f.user.gid = st.st_gid;
    f.user.groups[f.user.group_count++] = st.st_gid;
  }
}

void GatherAccess(CheckFacts& f) {
  struct stat st;
  if (!f.dir_is_directory) return;
  // Creating a file in a directory takes the right to write to it and to search it.
  Judge(f, f.dir_access, f.fbb_dir.text, W_OK | X_OK);
  // The caller's own failure to read it is told already.
  if (f.config_found && (f.user_source != CheckUser::kCaller || f.read_error == 0)) {
    Judge(f, f.config_access, f.config_path.text, R_OK);
  }
  // A log that does not exist yet is no fault, so it is not asked about.
  if (!f.held_log.Empty() && StatPath(f.held_log.text, &st)) {
    Judge(f, f.log_access, f.held_log.text, R_OK | W_OK);
  }
  const ImportFacts& im = f.import;
  const std::string_view path = f.config.ImportPath;
  // An absolute path is never empty, so back() is reached only with a character to give.
  if (!f.config_found || !im.absolute || path.back() == '/' || !im.dir_is_directory) return;
  if (im.file_is_directory) return;
  if (im.file_exists) {
    CheckPath whole;
    SetPath(whole, path);
    Judge(f, f.import_access, whole.text, R_OK | W_OK);
  }
  Judge(f, f.import_dir_access, im.dir.text, W_OK | X_OK);
}

// The setting's value as a path; null when it has none.
const char* SettingPath(const FbbSetting& s, CheckPath& path) {
  if (!s.has_value || s.value.Empty()) return nullptr;
  SetPath(path, s.value);
  return path.text;
}

}  // namespace

void GatherFacts(const UserIds* as_user, RunChannels& io, CheckFacts& f) {
  SetPath(f.fbb_dir, FbbDirectory());
  SetPath(f.builtin_dir, BuiltInFbbDirectory());
  const char* env = std::getenv("MSGSIEVE_FBB_DIR");
  // A variable that is set but empty does not count as naming a directory.
  f.dir_from_environment = env != nullptr && env[0] != '\0';
  struct stat st;
  f.dir_exists = StatPath(f.fbb_dir.text, &st);
  f.dir_is_directory = f.dir_exists && S_ISDIR(st.st_mode);
  if (!ResolveFbbFile(kConfigFileName, f.config_path.text, kMaxPath)) f.config_path.text[0] = '\0';
  f.config_entry = !f.config_path.Empty() && StatPath(f.config_path.text, &st);
  f.config_found = f.config_entry && S_ISREG(st.st_mode);
  ReadAsRunDoes(f, io);
  GatherImport(f);
  if (!ResolveFbbFile(kHeldLogFileName, f.held_log.text, kMaxPath)) f.held_log.text[0] = '\0';

  // The indexes below follow the order of these keys, so a new key goes at the end or the numbers
  // move with it.
  static constexpr std::string_view kKeys[] = {"import", "fdir", "sysop", "callsign", "data"};
  static FbbSetting settings[std::size(kKeys)];
  FindFbbSettings(kKeys, static_cast<int>(std::size(kKeys)), settings);
  f.fbb_import = settings[0];
  f.fbb_fdir = settings[1];
  f.fbb_sysop = settings[2];
  f.fbb_callsign = settings[3];
  f.fbb_data = settings[4];

  // Must come before GatherAccess and GatherFilter, which both judge rights for this user.
  GatherUser(as_user, f);
  GatherAccess(f);
  static CheckPath fdir, data;
  // Without FBB's filter directory there is no place to look for the filter, and f.filter is left
  // alone.
  if (SettingPath(f.fbb_fdir, fdir) != nullptr) GatherFilter(fdir.text, f);
  GatherFbbUsers(SettingPath(f.fbb_data, data), f);
  const char* named = std::getenv(kReportSettingsOverride);
  GatherReportSettings(named != nullptr && named[0] != '\0' ? named : MSGSIEVE_DEFAULTS_FILE, f);
}

}  // namespace msgsieve
