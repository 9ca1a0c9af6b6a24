/*
 * The whole length is checked before the first byte is copied, so no partial path is written.
 */
#include "base/join_path.h"

#include <cstring>

namespace msgsieve {

bool JoinPath(std::string_view dir, std::string_view name, char* out, std::size_t size) {
  const bool slash = dir.empty() || dir.back() != '/';
  if (dir.size() + (slash ? 1 : 0) + name.size() + 1 > size) return false;
  // An empty view may hold a null pointer, which memcpy must not get.
  if (!dir.empty()) std::memcpy(out, dir.data(), dir.size());
  std::size_t at = dir.size();
  if (slash) out[at++] = '/';
  if (!name.empty()) std::memcpy(out + at, name.data(), name.size());
  out[at + name.size()] = '\0';
  return true;
}

}  // namespace msgsieve
