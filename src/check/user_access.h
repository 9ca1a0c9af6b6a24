// Who may read and write a path: the caller, or a named user of this host.
//
// For the caller the system itself answers (faccessat with the effective
// ids, so ACLs and a read-only file system count). For a named user the
// answer comes from the mode bits alone: every directory on the way needs
// search permission, the path itself the permissions asked for, taken from
// the owner bits when the user owns it, else the group bits when one of the
// user's groups owns it, else the other bits; root may read and write
// everything and search every directory. A read-only file system denies
// writing to both. The user and its groups are looked up in /etc/passwd
// and /etc/group: FBB's user is a local one, and the system's other user
// databases cannot be used from a statically linked program.
#ifndef MSGSIEVE_CHECK_USER_ACCESS_H_
#define MSGSIEVE_CHECK_USER_ACCESS_H_

#include <sys/types.h>

#include <cstddef>
#include <string_view>

#include "base/bounded_string.h"
#include "host/fbb_host.h"

namespace msgsieve {

inline constexpr int kMaxUserGroups = 64;

struct UserIds {
  BoundedString<64> name;  // empty when the user's name is not known
  uid_t uid = 0;
  gid_t gid = 0;        // the primary group
  int group_count = 0;  // the primary group and every group naming the user
  gid_t groups[kMaxUserGroups] = {};
};

// The owner, group and mode of a path, as stat(2) gives them.
struct FileFacts {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
};

// The mode-bit answer for one path, without the directories on the way;
// want holds R_OK, W_OK and X_OK bits, as for access(2).
bool ModePermits(const FileFacts& file, const UserIds& user, int want);

// One line of /etc/passwd ("name:password:uid:gid:..."); false when it is
// no such line.
bool ParsePasswdLine(std::string_view line, std::string_view* name, uid_t* uid, gid_t* gid);

// One line of /etc/group taken byte by byte, so that a line of any length
// counts: the fields "name:password:gid:member,member" as they pass, and
// whether a member is the user's name.
struct GroupLineScan {
  int field = 0;  // the ":"-separated field the next byte belongs to
  bool has_name = false;
  unsigned long id = 0;
  int id_digits = 0;
  bool bad_id = false;
  std::size_t member_length = 0;  // bytes of the member being read
  bool member_matches = true;     // ... and they agree with the name so far
  bool is_member = false;
  gid_t gid = 0;  // EndGroupLine: the group's id
};
void StartGroupLine(GroupLineScan& scan);
void TakeGroupByte(GroupLineScan& scan, char c, std::string_view name);
// The line is over (its LF, or the file's end): true when it is a group line
// naming the user as a member; scan.gid then holds the group.
bool EndGroupLine(GroupLineScan& scan, std::string_view name);

// The user of that name, with its groups, from /etc/passwd and /etc/group.
bool LookUpUser(std::string_view name, UserIds& user);
// The same for the first user of /etc/passwd with that id.
bool LookUpUid(uid_t uid, UserIds& user);
// The caller's effective ids and groups; its name from /etc/passwd, when
// there.
void CallerIds(UserIds& user);

struct AccessAnswer {
  int error = 0;  // 0 when allowed, else EACCES, EROFS, ENOENT, ...
  // For a named user: the directory on the way that may not be searched,
  // when that is what denies; else empty.
  char blocked_at[kMaxPath] = {};
};

// May the user (null: the caller) do `want` (R_OK, W_OK, X_OK bits) with
// path? The path must exist.
AccessAnswer MayAccess(const char* path, const UserIds* user, int want);

}  // namespace msgsieve

#endif  // MSGSIEVE_CHECK_USER_ACCESS_H_
