// A path made of a directory and an entry name in it.
#ifndef MSGSIEVE_BASE_JOIN_PATH_H_
#define MSGSIEVE_BASE_JOIN_PATH_H_

#include <cstddef>
#include <string_view>

namespace msgsieve {

// Writes dir, a '/' unless dir already ends with one, and name into out
// (size bytes, the NUL included); an empty dir gives "/" + name. Gives false,
// out unchanged, when the path does not fit.
bool JoinPath(std::string_view dir, std::string_view name, char* out, std::size_t size);

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_JOIN_PATH_H_
