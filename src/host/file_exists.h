// The existence test that decides between appending to a file and creating
// it.
//
// True when the path (used whole) names an existing regular file,
// symbolic links followed. A path holding "*" or "?" (the only wildcards, in
// any component: "*" matches any run of characters, none and a leading "."
// included, "?" exactly one) is true when at least one regular file matches.
// Directories, devices and every error read as false: the test never fails.
#ifndef MSGSIEVE_HOST_FILE_EXISTS_H_
#define MSGSIEVE_HOST_FILE_EXISTS_H_

#include <string_view>

namespace msgsieve {

bool FileExists(std::string_view path);

// The same test for one of the fixed files in FBB's directory, by its DOS
// name (host/fbb_host.h); no wildcards apply there.
bool FbbFileExists(std::string_view dos_name);

// True when name matches pattern, both single components.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace msgsieve

#endif  // MSGSIEVE_HOST_FILE_EXISTS_H_
