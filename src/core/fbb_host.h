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
#ifndef MSGSIEVE_CORE_FBB_HOST_H_
#define MSGSIEVE_CORE_FBB_HOST_H_

#include <cstddef>
#include <string_view>

namespace msgsieve {

inline constexpr std::string_view kOwnerCall = "QQ0AAA";
inline constexpr std::string_view kReportSwitch = "/REPORT";

// The fixed files, by their DOS names.
inline constexpr std::string_view kConfigFileName = "C:\\FBB\\MSGSIEVE.CFG";
inline constexpr std::string_view kSummaryFileName = "c:\\FBB\\MSGSIEVE.RPT";
inline constexpr std::string_view kHeldLogFileName = "c:\\FBB\\HELDLOG.REP";
inline constexpr std::string_view kRLinesFileName = "c:\\FBB\\RLINES.TXT";

inline constexpr std::size_t kMaxPath = 4096;

// Copies a native path (the message file, the import path: used whole, as
// this machine names files) into out with its NUL; false when it does not
// fit into size bytes.
bool NativePath(std::string_view path, char* out, std::size_t size);

// The FBB directory, without a trailing slash unless it is "/".
const char* FbbDirectory();

// The console: where the summary, the run-time error report and every other
// text for the standard output go. FBB sends a filter's standard output to
// the connection that delivered the message, where a partner board in a
// forwarding session takes any text for a protocol error; so a filter run
// makes standard error its console (xfbbd's terminal or journal) and leaves
// standard output empty. The usage banner and the report run, started by a
// person or by cron, keep standard output.
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;
void UseConsole(int fd);
int ConsoleFd();

// Opens /dev/null on each of standard input, output and error that FBB left
// closed, so that no file of the run is opened under one of those numbers
// (the console would then write into it) and a console nobody gave us takes
// the text and lets the run go on.
void KeepStandardHandlesOpen();

// Maps a DOS name of a fixed file (cut to 79 characters) to the native path
// of the entry it names in the FBB directory. Gives false when the mapped
// path does not fit into out (size bytes, NUL included).
bool ResolveFbbFile(std::string_view dos_name, char* out, std::size_t size);

}  // namespace msgsieve

#endif  // MSGSIEVE_CORE_FBB_HOST_H_
