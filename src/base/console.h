// The console and the paths of this machine.
//
// The console is where the summary, the run-time error report and every
// other text for the standard output go. FBB sends a filter's standard
// output to the connection that delivered the message, where a partner
// board in a forwarding session takes any text for a protocol error; so a
// filter run makes standard error its console (xfbbd's terminal or journal)
// and leaves standard output empty. The usage banner and the report run,
// started by a person or by cron, keep standard output.
#ifndef MSGSIEVE_BASE_CONSOLE_H_
#define MSGSIEVE_BASE_CONSOLE_H_

#include <cstddef>
#include <string_view>

namespace msgsieve {

inline constexpr std::size_t kMaxPath = 4096;

// Copies a native path (the message file, the import path: used whole, as
// this machine names files) into out with its NUL; false when it does not
// fit into size bytes.
bool NativePath(std::string_view path, char* out, std::size_t size);

inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;
void UseConsole(int fd);
int ConsoleFd();

// Opens /dev/null on each of standard input, output and error that FBB left
// closed, so that no file of the run is opened under one of those numbers
// (the console would then write into it) and a console nobody gave us takes
// the text and lets the run go on.
void KeepStandardHandlesOpen();

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_CONSOLE_H_
