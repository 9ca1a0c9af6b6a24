// Files that a run as root creates belong to FBB's user.
//
// FBB runs as the user who owns its directory; a report run started as root
// (a cron line written by hand) that left the held-mail log or the import
// file as root's would make the next hold of that FBB fail to write its
// record. So a run whose effective user is root gives every file it creates
// the owner and group of the FBB directory (the directory itself, links
// followed), through the open descriptor, never through a path that a link
// might turn elsewhere.
#ifndef MSGSIEVE_HOST_FBB_OWNER_H_
#define MSGSIEVE_HOST_FBB_OWNER_H_

#include <sys/types.h>

namespace msgsieve {

struct FbbOwner {
  bool give = false;  // running as root, and the directory is another user's
  uid_t uid = 0;
  gid_t gid = 0;
};

// Whom the run's new files go to: give is false unless the effective user
// is root and the FBB directory has another owner or group.
FbbOwner FindFbbOwner();

// Gives the file open on fd to owner when owner.give; gives an IoCode.
int GiveToFbbOwner(const FbbOwner& owner, int fd);

}  // namespace msgsieve

#endif  // MSGSIEVE_HOST_FBB_OWNER_H_
