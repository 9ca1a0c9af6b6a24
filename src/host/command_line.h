// The command line as the parameters of a run.
//
// The command tail is argv[1..] joined by single blanks; every maximal run of
// bytes above 32 in it is one parameter, and every byte of 32 or less
// separates parameters. There is no quoting. Each parameter is cut to 255
// characters; a parameter that is not given reads as the empty text.
#ifndef MSGSIEVE_HOST_COMMAND_LINE_H_
#define MSGSIEVE_HOST_COMMAND_LINE_H_

#include "base/bounded_string.h"

namespace msgsieve {

// The program reads the first four parameters and ignores further ones.
inline constexpr int kKeptArgs = 4;

struct CommandLine {
  int count = 0;  // ArgCount: all parameters, further ones included
  Text255 args[kKeptArgs];
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

inline int ArgCount(const CommandLine& cl) {
  return cl.count;
}

// Parameter n (from 1), or the empty text.
inline std::string_view Arg(const CommandLine& cl, int n) {
  return (n >= 1 && n <= kKeptArgs && n <= cl.count) ? cl.args[n - 1].View() : std::string_view();
}

}  // namespace msgsieve

#endif  // MSGSIEVE_HOST_COMMAND_LINE_H_
