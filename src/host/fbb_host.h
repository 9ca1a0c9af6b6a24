// What is fixed about the FBB host: the four files in FBB's directory and how
// their DOS names map onto this machine.
//
// The FBB directory is $MSGSIEVE_FBB_DIR when it is set and not empty, else
// the directory fixed at build time (/var/lib/ax25/fbb by default). Within it
// a name is looked up without regard to ASCII letter case: the exact
// upper-case name when that entry exists, else the byte-wise smallest entry
// that equals it ignoring case, else the upper-case name (so a new file is
// created upper-case). The 79-character cut of DOS names applies to the
// DOS form, never to the mapped path.
#ifndef MSGSIEVE_HOST_FBB_HOST_H_
#define MSGSIEVE_HOST_FBB_HOST_H_

#include <cstddef>
#include <string_view>

#include "base/console.h"
#include "base/text_file.h"

namespace msgsieve {

inline constexpr std::string_view kOwnerCall = "QQ0AAA";
inline constexpr std::string_view kReportSwitch = "/REPORT";

// The fixed files, by their DOS names.
inline constexpr std::string_view kConfigFileName = "C:\\FBB\\MSGSIEVE.CFG";
inline constexpr std::string_view kSummaryFileName = "c:\\FBB\\MSGSIEVE.RPT";
inline constexpr std::string_view kHeldLogFileName = "c:\\FBB\\HELDLOG.REP";
inline constexpr std::string_view kRLinesFileName = "c:\\FBB\\RLINES.TXT";

// The FBB directory, without a trailing slash unless it is "/".
const char* FbbDirectory();
// The directory fixed at build time, which a run uses without
// $MSGSIEVE_FBB_DIR.
const char* BuiltInFbbDirectory();

// The native path of the entry name in the FBB directory, spelled exactly
// as given (no case lookup); false when it does not fit into out.
bool FbbDirectoryFile(std::string_view name, char* out, std::size_t size);

// Maps a DOS name of a fixed file (cut to 79 characters) to the native path
// of the entry it names in the FBB directory. Gives false when the mapped
// path does not fit into out (size bytes, NUL included).
bool ResolveFbbFile(std::string_view dos_name, char* out, std::size_t size);

// Binds a closed channel to one of the fixed files in FBB's directory.
void BindFbbFile(TextFile& f, std::string_view dos_name);

// Binds a closed channel to the upper-case name of a fixed file and opens
// it for reading when that entry is a regular file (links followed): the
// entry ResolveFbbFile takes first, found with the one open. False, the
// channel closed and no failure noted, in every other case, where the
// caller looks the file up as before (FbbFileExists, BindFbbFile).
bool OpenFbbFileIfRegular(TextFile& f, std::string_view dos_name);

// Binds a closed channel to the upper-case name of a fixed file, without
// the lookup (the name ResolveFbbFile gives when that entry exists), for a
// caller that opens it only when it is there (OpenAppendIfRegular).
void BindUpperFbbFile(TextFile& f, std::string_view dos_name);

}  // namespace msgsieve

#endif  // MSGSIEVE_HOST_FBB_HOST_H_
