#include "check/user_access.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

#include "base/lf_lines.h"

namespace msgsieve {

namespace {

// The field-th ":"-separated field of line (from 0), and whether it exists.
bool Field(std::string_view line, int field, std::string_view* out) {
  for (int i = 0; i < field; ++i) {
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    line.remove_prefix(colon + 1);
  }
  *out = line.substr(0, line.find(':'));
  return true;
}

bool ParseId(std::string_view text, unsigned long* id) {
  if (text.empty() || text.size() > 10) return false;
  unsigned long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned long>(c - '0');
  }
  if (v > 0xFFFFFFFEul) return false;
  *id = v;
  return true;
}

void AddGroup(UserIds& u, gid_t gid) {
  for (int i = 0; i < u.group_count; ++i) {
    if (u.groups[i] == gid) return;
  }
  if (u.group_count < kMaxUserGroups) u.groups[u.group_count++] = gid;
}

bool InGroups(const UserIds& u, gid_t gid) {
  for (int i = 0; i < u.group_count; ++i) {
    if (u.groups[i] == gid) return true;
  }
  return false;
}

// Adds every group of /etc/group that names the user as a member. The file
// is read in pieces and each line taken field by field as it passes, so a
// group line of any length counts (a large group's member list runs to
// thousands of bytes).
void AddMemberGroups(UserIds& u) {
  const int fd = ::open("/etc/group", O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  GroupLineScan scan;
  StartGroupLine(scan);
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (chunk[i] != '\n') {
        TakeGroupByte(scan, chunk[i], u.name);
        continue;
      }
      if (EndGroupLine(scan, u.name)) AddGroup(u, scan.gid);
      StartGroupLine(scan);
    }
  }
  if (EndGroupLine(scan, u.name)) AddGroup(u, scan.gid);
  ::close(fd);
}

bool StatFacts(const char* path, FileFacts* facts) {
  struct stat st;
  if (::stat(path, &st) != 0) return false;
  facts->uid = st.st_uid;
  facts->gid = st.st_gid;
  facts->mode = st.st_mode;
  return true;
}

bool ReadOnlyFileSystem(const char* path) {
  struct statvfs fs;
  return ::statvfs(path, &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

// Checks that the user may search the directory before each "/" of the
// absolute path: "/" itself, then each one below it. False, with the answer
// filled in, when one may not be searched.
bool SearchableOnTheWay(const char* path, const UserIds& user, AccessAnswer& a) {
  char walk[PATH_MAX];
  const std::size_t n = std::strlen(path);
  FileFacts facts;
  for (std::size_t i = 0; i < n && n > 1 && n < sizeof walk; ++i) {
    if (path[i] != '/' || (i > 0 && path[i - 1] == '/')) continue;
    const std::size_t len = i == 0 ? 1 : i;
    std::memcpy(walk, path, len);
    walk[len] = '\0';
    if (!StatFacts(walk, &facts)) {
      a.error = errno;
      return false;
    }
    if (!ModePermits(facts, user, X_OK)) {
      a.error = EACCES;
      std::memcpy(a.blocked_at, walk, len + 1);
      return false;
    }
  }
  return true;
}

}  // namespace

void StartGroupLine(GroupLineScan& scan) {
  scan = GroupLineScan{};
}

namespace {

// The member being read is complete: does it name the user?
void EndMember(GroupLineScan& s, std::string_view name) {
  if (s.member_matches && s.member_length == name.size() && !name.empty()) s.is_member = true;
  s.member_length = 0;
  s.member_matches = true;
}

}  // namespace

void TakeGroupByte(GroupLineScan& s, char c, std::string_view name) {
  if (c == ':') {
    if (s.field == 3) EndMember(s, name);
    ++s.field;
    return;
  }
  switch (s.field) {
    case 0:
      s.has_name = true;
      return;
    case 2:
      if (c < '0' || c > '9' || s.id_digits >= 10) {
        s.bad_id = true;
      } else {
        s.id = s.id * 10 + static_cast<unsigned long>(c - '0');
        ++s.id_digits;
      }
      return;
    case 3:
      if (c == ',') {
        EndMember(s, name);
        return;
      }
      if (s.member_length >= name.size() || name[s.member_length] != c) s.member_matches = false;
      ++s.member_length;
      return;
    default:
      return;
  }
}

bool EndGroupLine(GroupLineScan& s, std::string_view name) {
  if (s.field == 3) EndMember(s, name);
  if (!s.has_name || s.field < 2 || s.bad_id || s.id_digits == 0 || s.id > 0xFFFFFFFEul) {
    return false;
  }
  s.gid = static_cast<gid_t>(s.id);
  return s.is_member;
}

bool ModePermits(const FileFacts& f, const UserIds& u, int want) {
  if (u.uid == 0) {
    // Root reads and writes everything; it may search a directory, and run
    // a file that someone may run.
    if ((want & X_OK) == 0 || S_ISDIR(f.mode)) return true;
    return (f.mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  }
  int shift = 0;  // the other bits
  if (f.uid == u.uid) {
    shift = 6;
  } else if (InGroups(u, f.gid)) {
    shift = 3;
  }
  const int granted = static_cast<int>((f.mode >> shift) & 07);
  return (granted & want) == want;
}

bool ParsePasswdLine(std::string_view line, std::string_view* name, uid_t* uid, gid_t* gid) {
  std::string_view n, u, g;
  unsigned long uv, gv;
  if (!Field(line, 0, &n) || !Field(line, 2, &u) || !Field(line, 3, &g)) return false;
  if (n.empty() || !ParseId(u, &uv) || !ParseId(g, &gv)) return false;
  *name = n;
  *uid = static_cast<uid_t>(uv);
  *gid = static_cast<gid_t>(gv);
  return true;
}

bool LookUpUser(std::string_view name, UserIds& u) {
  u = UserIds{};
  if (name.empty()) return false;
  LfLineReader reader;
  if (OpenLfLines(reader, "/etc/passwd") != 0) return false;
  std::string_view line, n;
  bool found = false;
  while (!found && NextLfLine(reader, &line)) {
    found = ParsePasswdLine(line, &n, &u.uid, &u.gid) && n == name;
  }
  CloseLfLines(reader);
  if (!found) return false;
  Assign(u.name, name);
  AddGroup(u, u.gid);
  AddMemberGroups(u);
  return true;
}

bool LookUpUid(uid_t uid, UserIds& u) {
  u = UserIds{};
  LfLineReader reader;
  if (OpenLfLines(reader, "/etc/passwd") != 0) return false;
  std::string_view line, name;
  uid_t id;
  gid_t gid;
  bool found = false;
  while (!found && NextLfLine(reader, &line)) {
    found = ParsePasswdLine(line, &name, &id, &gid) && id == uid;
  }
  if (found) {
    Assign(u.name, name);
    u.uid = id;
    u.gid = gid;
  }
  CloseLfLines(reader);
  if (!found) return false;
  AddGroup(u, u.gid);
  AddMemberGroups(u);
  return true;
}

void CallerIds(UserIds& u) {
  u = UserIds{};
  u.uid = ::geteuid();
  u.gid = ::getegid();
  AddGroup(u, u.gid);
  gid_t list[kMaxUserGroups];
  int n = ::getgroups(kMaxUserGroups, list);
  for (int i = 0; i < n; ++i) AddGroup(u, list[i]);
  LfLineReader reader;
  if (OpenLfLines(reader, "/etc/passwd") != 0) return;
  std::string_view line, name;
  uid_t uid;
  gid_t gid;
  while (NextLfLine(reader, &line)) {
    if (ParsePasswdLine(line, &name, &uid, &gid) && uid == u.uid) {
      Assign(u.name, name);
      break;
    }
  }
  CloseLfLines(reader);
}

AccessAnswer MayAccess(const char* path, const UserIds* user, int want) {
  AccessAnswer a;
  if (user == nullptr) {
    if (::faccessat(AT_FDCWD, path, want, AT_EACCESS) != 0) a.error = errno;
    return a;
  }
  // Every directory on the way, from the root of the path's real location.
  char real[PATH_MAX];
  if (::realpath(path, real) == nullptr) {
    a.error = errno;
    return a;
  }
  if (!SearchableOnTheWay(real, *user, a)) return a;
  // A path through symbolic links passes their directories too.
  if (path[0] == '/' && std::strcmp(path, real) != 0 && !SearchableOnTheWay(path, *user, a)) {
    return a;
  }
  FileFacts facts;
  if (!StatFacts(real, &facts)) {
    a.error = errno;
    return a;
  }
  if (!ModePermits(facts, *user, want)) {
    a.error = EACCES;
  } else if ((want & W_OK) != 0 && ReadOnlyFileSystem(real)) {
    a.error = EROFS;
  }
  return a;
}

}  // namespace msgsieve
