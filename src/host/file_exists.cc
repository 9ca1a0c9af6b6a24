/*
 * Tests whether a path names a regular file. A plain path takes one stat; one with wildcards is
 * walked component by component by MatchFrom, which lists a directory only where a component holds
 * a wildcard and calls itself for what follows. All levels build their candidate path in the one
 * buffer that FileExists owns.
 */
#include "host/file_exists.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "base/dos_files.h"
#include "host/fbb_host.h"

namespace msgsieve {

namespace {

bool IsRegularFile(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasWildcard(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

// Matches the components of rest below the directory prefix[0, prefix_len).
bool MatchFrom(char* prefix, std::size_t prefix_len, std::string_view rest) {
  while (!rest.empty() && rest.front() == '/') {
    if (prefix_len + 1 >= kMaxPath) return false;
    prefix[prefix_len++] = '/';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return false;  // a path that ends in "/" names a directory
  std::size_t slash = rest.find('/');
  std::string_view component = rest.substr(0, slash);
  std::string_view after = slash == std::string_view::npos ? std::string_view() : Tail(rest, slash);
  bool last = after.empty();

  if (!HasWildcard(component)) {
    if (prefix_len + component.size() + 1 > kMaxPath) return false;
    std::memcpy(prefix + prefix_len, component.data(), component.size());
    std::size_t len = prefix_len + component.size();
    prefix[len] = '\0';
    if (last) return IsRegularFile(prefix);
    return IsDirectory(prefix) && MatchFrom(prefix, len, after);
  }

  prefix[prefix_len] = '\0';
  DIR* d = ::opendir(prefix_len == 0 ? "." : prefix);
  if (d == nullptr) return false;
  bool found = false;
  while (!found) {
    dirent* e = ::readdir(d);
    if (e == nullptr) break;
    std::string_view name(e->d_name);
    // "*" would otherwise match "." and ".." and lead the walk back into this directory or up to
    // its parent.
    if (name == "." || name == ".." || !WildcardMatch(component, name)) continue;
    if (prefix_len + name.size() + 1 > kMaxPath) continue;
    std::memcpy(prefix + prefix_len, name.data(), name.size());
    std::size_t len = prefix_len + name.size();
    prefix[len] = '\0';
    // Deeper levels write only from len on, so the first prefix_len bytes are still intact when
    // the next entry is tried.
    found = last ? IsRegularFile(prefix) : (IsDirectory(prefix) && MatchFrom(prefix, len, after));
  }
  ::closedir(d);
  return found;
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Iterative glob matching with back-tracking to the last "*".
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // The last "*" takes one more character and matching resumes after it. For "a*bc" against
      // "abbc", the "*" first takes nothing and "c" fails on the second "b"; it then takes the
      // first "b", and "bc" matches the rest.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool FileExists(std::string_view path) {
  if (path.empty()) return false;
  char buffer[kMaxPath];
  if (!HasWildcard(path)) return NativePath(path, buffer, sizeof buffer) && IsRegularFile(buffer);
  return MatchFrom(buffer, 0, path);
}

bool FbbFileExists(std::string_view dos_name) {
  char path[kMaxPath];
  // ResolveFbbFile gives a path even when no entry matches, so the file itself must still be
  // tested.
  return ResolveFbbFile(dos_name, path, sizeof path) && IsRegularFile(path);
}

}  // namespace msgsieve
