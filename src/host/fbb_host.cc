/*
 * Turns the DOS name of a fixed file into a path in the FBB directory and binds a channel to it.
 * BindFbbFile goes through ResolveFbbFile, which lists the directory only when the upper-case
 * entry is absent; BindUpperFbbFile builds the upper-case path without touching the disk. A path
 * that does not fit is left in the channel as path_too_long with an empty path, not reported here.
 */
#include "host/fbb_host.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/bounded_string.h"
#include "base/dos_files.h"
#include "base/join_path.h"

#ifndef MSGSIEVE_DEFAULT_FBB_DIR
#define MSGSIEVE_DEFAULT_FBB_DIR "/var/lib/ax25/fbb"
#endif

namespace msgsieve {

const char* FbbDirectory() {
  const char* dir = std::getenv("MSGSIEVE_FBB_DIR");
  return (dir != nullptr && dir[0] != '\0') ? dir : BuiltInFbbDirectory();
}

const char* BuiltInFbbDirectory() {
  return MSGSIEVE_DEFAULT_FBB_DIR;
}

bool FbbDirectoryFile(std::string_view name, char* out, std::size_t size) {
  // Trailing slashes go, so "/srv/fbb//" joins as "/srv/fbb"; a lone "/" stays, since an empty
  // directory would no longer mean the root.
  std::string_view dir = FbbDirectory();
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  return JoinPath(dir, name, out, size);
}

namespace {

// The file name of a DOS name (cut to 79 characters) in upper case, in
// upper (kDosNameLimit bytes).
std::string_view UpperFileName(std::string_view dos_name, char* upper) {
  dos_name = CutToDosName(dos_name);
  std::size_t slash = dos_name.find_last_of('\\');
  std::string_view file = slash == std::string_view::npos ? dos_name : Tail(dos_name, slash + 1);
  for (std::size_t i = 0; i < file.size(); ++i) upper[i] = ToUpper(file[i]);
  return std::string_view(upper, file.size());
}

}  // namespace

bool ResolveFbbFile(std::string_view dos_name, char* out, std::size_t size) {
  char upper[kDosNameLimit];
  const std::string_view upper_name = UpperFileName(dos_name, upper);

  if (!FbbDirectoryFile(upper_name, out, size)) return false;
  // The name is the tail of the joined path, so its length gives the offset where the directory
  // part ends and another spelling can be written in place.
  const std::size_t at = std::strlen(out) - upper_name.size();
  char* name_part = out + at;

  struct stat st;
  if (::lstat(out, &st) == 0) return true;

  // Not there in upper case: take the smallest entry that matches ignoring case.
  out[at] = '\0';
  DIR* d = ::opendir(at > 0 ? out : ".");
  char best[256] = {};
  bool found = false;
  if (d != nullptr) {
    while (dirent* e = ::readdir(d)) {
      if (!EqualIgnoringCase(e->d_name, upper_name)) continue;
      // readdir gives no fixed order, so the smallest name keeps the choice the same from run to
      // run: "HeldLog.rep" wins over "heldlog.rep" because 'H' (0x48) sorts before 'h' (0x68).
      if (!found || std::strcmp(e->d_name, best) < 0) {
        std::memcpy(best, e->d_name, upper_name.size() + 1);
        found = true;
      }
    }
    ::closedir(d);
  }
  const char* chosen = found ? best : nullptr;
  if (chosen != nullptr) {
    std::memcpy(name_part, chosen, upper_name.size());
  } else {
    std::memcpy(name_part, upper_name.data(), upper_name.size());
  }
  name_part[upper_name.size()] = '\0';
  return true;
}

void BindFbbFile(TextFile& f, std::string_view dos_name) {
  f.standard = false;
  f.path_too_long = !ResolveFbbFile(dos_name, f.path, sizeof f.path);
  if (f.path_too_long) f.path[0] = '\0';
}

void BindUpperFbbFile(TextFile& f, std::string_view dos_name) {
  char upper[kDosNameLimit];
  f.standard = false;
  f.path_too_long = !FbbDirectoryFile(UpperFileName(dos_name, upper), f.path, sizeof f.path);
  if (f.path_too_long) f.path[0] = '\0';
}

bool OpenFbbFileIfRegular(TextFile& f, std::string_view dos_name) {
  BindUpperFbbFile(f, dos_name);
  return OpenReadIfRegular(f);
}

}  // namespace msgsieve
