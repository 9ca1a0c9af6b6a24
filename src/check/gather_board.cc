// The facts around FBB's filter: m_filter, FBB's users in inf.sys and the
// report run's settings file.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/join_path.h"
#include "base/lf_lines.h"
#include "check/check_rules.h"
#include "check/gather_facts.h"

namespace msgsieve {

namespace {

// Files of more than this are not compared byte by byte.
constexpr off_t kLongestCompared = 64 * 1024 * 1024;

// A CR is dropped at the end only, so a line that ends in CR LF gives the same words as one that
// ends in LF.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The next blank-separated word of s, taken off it.
std::string_view NextWord(std::string_view& s) {
  // A semicolon ends the word but stays in s, so the next call finds it in front and gives an
  // empty word. For "exec prog; ls" the words are "exec", "prog" and then empty: nothing after the
  // semicolon is read as part of the command.
  s = Trim(s);
  std::size_t end = 0;
  while (end < s.size() && !IsBlank(s[end]) && s[end] != ';') ++end;
  std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  return word;
}

// A shell word's value without the quotes around it.
std::string_view Unquoted(std::string_view w) {
  // Only a pair of equal quotes is taken off. The size test keeps a single quote character from
  // matching itself as both ends.
  if (w.size() >= 2 && (w.front() == '"' || w.front() == '\'') && w.back() == w.front()) {
    return w.substr(1, w.size() - 2);
  }
  return w;
}

// The equals sign belongs to the text compared, so a longer name that begins the same way does not
// match.
constexpr std::string_view kDirAssignment = "MSGSIEVE_FBB_DIR=";

// Leaves dir alone unless the word is this assignment, so a caller's earlier value stands. An
// assignment with no value makes dir empty and still gives true.
bool TakeDirAssignment(std::string_view word, CheckPath& dir) {
  if (word.substr(0, kDirAssignment.size()) != kDirAssignment) return false;
  SetPath(dir, Unquoted(word.substr(kDirAssignment.size())));
  return true;
}

// Device and inode together name a file, so two paths to it through links or other directories
// count as the same. If either path cannot be looked up, the answer is false.
bool SameFile(const char* a, const char* b) {
  struct stat sa, sb;
  return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Finds a copy of the program under another path. Unequal sizes settle it without reading;
// otherwise both files are read in step, and any failure to open or read counts as not the same.
bool SameBytes(const char* a, const char* b) {
  struct stat sa, sb;
  if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0 || sa.st_size != sb.st_size) return false;
  if (sa.st_size > kLongestCompared) return false;
  const int fa = ::open(a, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  const int fb = ::open(b, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  bool same = fa >= 0 && fb >= 0;
  // Static because 128 KiB is much for the stack; two calls must therefore not run at the same
  // time.
  static char ba[65536], bb[65536];
  while (same) {
    const ssize_t na = ::read(fa, ba, sizeof ba);
    const ssize_t nb = ::read(fb, bb, sizeof bb);
    if (na != nb || na < 0) same = false;
    // With na at 0 both files have ended together and same is still true, which is the only way to
    // a positive answer.
    if (na <= 0 || !same) break;
    same = std::memcmp(ba, bb, static_cast<std::size_t>(na)) == 0;
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

// The program a word of a script names: a path, or a name on the PATH.
void FindProgram(std::string_view word, CheckPath& program) {
  char real[PATH_MAX];
  CheckPath named;
  SetPath(named, word);
  if (word.find('/') != std::string_view::npos) {
    // If the path cannot be resolved, the name as written is kept, so the facts still show what
    // the script asks for.
    SetPath(program, ::realpath(named.text, real) != nullptr ? real : named.text);
    return;
  }
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/sbin:/usr/bin:/sbin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    CheckPath candidate;
    // Without a further colon, substr takes all that is left, which is the last directory.
    const std::string_view dir = dirs.substr(0, colon);
    SetPath(candidate, dir);
    const std::size_t n = std::strlen(candidate.text);
    // Room is needed for the slash, the word and the closing null: n + 1 + word.size() is the
    // index of that null and must stay below kMaxPath.
    if (n + 1 + word.size() < kMaxPath) {
      candidate.text[n] = '/';
      std::memcpy(candidate.text + n + 1, word.data(), word.size());
      candidate.text[n + 1 + word.size()] = '\0';
      if (::access(candidate.text, X_OK) == 0 && ::realpath(candidate.text, real) != nullptr) {
        SetPath(program, real);
        return;
      }
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  // Found in no directory: the bare word stands as the program.
  SetPath(program, word);
}

// A script's assignments of MSGSIEVE_FBB_DIR and its exec line.
void ReadScript(FilterFacts& m) {
  LfLineReader reader;
  if (OpenLfLines(reader, m.path.text) != 0) return;
  std::string_view line;
  while (NextLfLine(reader, &line)) {
    std::string_view rest = Trim(line);
    if (rest.empty() || rest[0] == '#') continue;
    std::string_view word = NextWord(rest);
    if (word == "export") word = NextWord(rest);
    // A later assignment replaces an earlier one, as it would when the script runs.
    if (TakeDirAssignment(word, m.dir)) {
      m.sets_dir = true;
      continue;
    }
    if (word != "exec") continue;
    word = NextWord(rest);
    if (word == "env") word = NextWord(rest);
    // Assignments may stand between exec, or env, and the program. The loop ends on the first word
    // without an equals sign, and also at the end of the line, where the word is empty.
    while (word.find('=') != std::string_view::npos) {
      if (TakeDirAssignment(word, m.dir)) m.sets_dir = true;
      word = NextWord(rest);
    }
    if (word.empty()) continue;
    m.script_has_exec = true;
    // If several exec lines are met, the last one gives the program.
    FindProgram(Unquoted(word), m.program);
  }
  CloseLfLines(reader);
}

bool BeginsWithHashBang(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char head[2] = {};
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  return n == 2 && head[0] == '#' && head[1] == '!';
}

// MayAccess gets a null user when the caller is the one judged. It depends on f.user and
// f.user_source, so GatherUser must have run before.
void JudgeRun(CheckFacts& f, int want) {
  f.filter.run.asked = true;
  f.filter.run.answer =
      MayAccess(f.filter.path.text, f.user_source == CheckUser::kCaller ? nullptr : &f.user, want);
}

}  // namespace

bool SameDirectory(const char* a, const char* b) {
  struct stat sa, sb;
  // If either directory cannot be looked up, only the spelling is left to compare: "/fbb/" and
  // "/fbb" are then equal, and "/" keeps its one slash.
  if (::stat(a, &sa) == 0 && ::stat(b, &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  std::string_view x(a), y(b);
  while (x.size() > 1 && x.back() == '/') x.remove_suffix(1);
  while (y.size() > 1 && y.back() == '/') y.remove_suffix(1);
  return x == y;
}

// Works out what stands at the filter's path, which program it leads to and whether that is this
// one. The directory starts as the built-in one, and only a script can replace it. A missing or
// irregular entry returns early, with run not asked and same_dir not compared.
void GatherFilter(const char* fdir, CheckFacts& f) {
  FilterFacts& m = f.filter;
  m = FilterFacts{};
  CheckPath self;
  const ssize_t n = ::readlink("/proc/self/exe", self.text, kMaxPath - 1);
  // readlink writes no closing null and gives -1 on failure, which here becomes an empty path.
  self.text[n > 0 ? n : 0] = '\0';
  std::string_view dir(fdir);
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  char joined[kMaxPath];
  if (!JoinPath(dir, kFilterName, joined, sizeof joined)) joined[0] = '\0';  // names no file
  SetPath(m.path, joined);
  SetPath(m.dir, f.builtin_dir.View());
  struct stat st;
  // lstat sees a link itself; stat would follow it and hide that it is one.
  if (::lstat(m.path.text, &st) != 0) {
    m.kind = FilterKind::kMissing;
    m.program = self;
    return;
  }
  char real[PATH_MAX];
  if (S_ISLNK(st.st_mode)) {
    // st now describes the link's target, which must be a regular file. A link to nothing ends
    // here too.
    if (::stat(m.path.text, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::realpath(m.path.text, real) == nullptr) {
      m.kind = FilterKind::kNotRegular;
      return;
    }
    m.kind = FilterKind::kLink;
    SetPath(m.program, real);
    m.is_this_program = SameFile(m.program.text, self.text);
    JudgeRun(f, X_OK);
  } else if (!S_ISREG(st.st_mode)) {
    m.kind = FilterKind::kNotRegular;
    return;
  } else if (BeginsWithHashBang(m.path.text)) {
    m.kind = FilterKind::kScript;
    ReadScript(m);
    m.is_this_program = m.script_has_exec && (SameFile(m.program.text, self.text) ||
                                              SameBytes(m.program.text, self.text));
    // A script must be readable as well, because its interpreter opens it to read the commands; a
    // binary needs only the right to execute.
    JudgeRun(f, R_OK | X_OK);
  } else {
    m.kind = FilterKind::kProgram;
    m.program = m.path;
    // A copy of this program counts as this program, not only the very same file.
    m.is_this_program = SameFile(m.path.text, self.text) || SameBytes(m.path.text, self.text);
    JudgeRun(f, X_OK);
  }
  m.same_dir = SameDirectory(m.dir.text, f.fbb_dir.text);
}

void GatherFbbUsers(const char* data_dir, CheckFacts& f) {
  FbbUsersFacts& u = f.users;
  u = FbbUsersFacts{};
  if (data_dir == nullptr) return;
  char joined[kMaxPath];
  if (!JoinPath(data_dir, kFbbUsersName, joined, sizeof joined)) joined[0] = '\0';  // names no file
  SetPath(u.file, joined);
  const int fd = ::open(u.file.text, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    u.error = errno;
    return;
  }
  struct stat st;
  // A file of whole records has a size that divides by kFbbUserRecord without remainder; anything
  // else is not read as records.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size % kFbbUserRecord != 0) {
    u.unknown_layout = true;
    ::close(fd);
    return;
  }
  Text255 calls[kMaxEntries];
  for (int i = 0; i < f.config.EntryCount && i < kMaxEntries; ++i) {
    // The route is taken off and the case evened out once here, and for each record below, so that
    // both sides compare alike.
    calls[i] = CallOnly(f.config.Entries[i].To);
  }
  static char records[64 * kFbbUserRecord];
  std::size_t have = 0;
  for (;;) {
    const ssize_t n = ::read(fd, records + have, sizeof records - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      u.error = errno;
      break;
    }
    have += static_cast<std::size_t>(n);
    std::size_t at = 0;
    for (; at + kFbbUserRecord <= have; at += kFbbUserRecord) {
      const char* rec = records + at;
      std::size_t call_length = 0;
      while (call_length < kFbbUserCall && rec[call_length] != '\0') ++call_length;
      const std::string_view call(rec, call_length);
      ++u.count;
      for (int i = 0; i < f.config.EntryCount && i < kMaxEntries; ++i) {
        // An empty call is left out, or a record with an empty call would mark it as known.
        if (!calls[i].Empty() && Equal(CallOnly(call), calls[i])) u.known[i] = true;
      }
    }
    // One read may end inside a record, so the incomplete rest moves to the front and the next
    // read adds to it. With 2 and a half records read, two are judged and half a one is kept. The
    // rest is always shorter than a record, so the buffer has room and a read of 0 bytes means the
    // end of the file.
    std::memmove(records, records + at, have - at);
    have -= at;
    if (n == 0) break;
  }
  ::close(fd);
  u.read = u.error == 0;
}

void GatherReportSettings(const char* file, CheckFacts& f) {
  ReportSettingsFacts& r = f.report;
  r = ReportSettingsFacts{};
  SetPath(r.file, file);
  LfLineReader reader;
  if ((r.error = OpenLfLines(reader, file)) != 0) return;
  r.found = true;
  std::string_view line;
  CheckPath value;
  while (NextLfLine(reader, &line)) {
    std::string_view rest = Trim(line);
    if (rest.empty() || rest[0] == '#') continue;
    std::string_view word = NextWord(rest);
    if (word == "export") word = NextWord(rest);
    // The last assignment decides: an empty value after a real one takes it back, and the built-in
    // directory is used.
    if (TakeDirAssignment(word, value)) r.sets_dir = !value.Empty();
  }
  CloseLfLines(reader);
  SetPath(r.dir, r.sets_dir ? value.View() : f.builtin_dir.View());
  r.same_dir = SameDirectory(r.dir.text, f.fbb_dir.text);
}

}  // namespace msgsieve
