// The DOS conventions that FBB's files and names keep: the byte that ends a
// text, and the length at which a file name is cut.
#ifndef MSGSIEVE_BASE_DOS_FILES_H_
#define MSGSIEVE_BASE_DOS_FILES_H_

#include <cstddef>
#include <string_view>

namespace msgsieve {

// Ctrl-Z: no line read moves past it, and a file appended to loses a
// trailing one (base/text_file.h, base/line_scan.h).
inline constexpr char kEndOfFileMark = 26;

// FBB's fixed files are named in their DOS form, cut to this many
// characters before they are mapped (host/fbb_host.h). The paths the run is
// given, the message file and the import path, are this machine's own and
// are used whole.
inline constexpr std::size_t kDosNameLimit = 79;

inline std::string_view CutToDosName(std::string_view name) {
  return name.substr(0, kDosNameLimit);
}

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_DOS_FILES_H_
