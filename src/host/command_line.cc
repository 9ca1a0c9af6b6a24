/*
 * Passes the arguments byte by byte through one small state machine that remembers whether a
 * parameter is open.
 */
#include "host/command_line.h"

#include <cstring>

namespace msgsieve {

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine cl;
  bool in_param = false;
  auto take = [&](unsigned char c) {
    if (c <= 32) {
      in_param = false;
      return;
    }
    if (!in_param) {
      in_param = true;
      ++cl.count;
    }
    if (cl.count <= kKeptArgs) {
      Text255& a = cl.args[cl.count - 1];
      if (a.length < kMaxText) a.chars[a.length++] = static_cast<char>(c);
    }
  };
  for (int i = 1; i < argc; ++i) {
    // Arguments "a b" and "c" thus give three parameters; an empty argument adds none.
    if (i > 1) take(' ');
    for (const char* p = argv[i]; *p != '\0'; ++p) take(static_cast<unsigned char>(*p));
  }
  return cl;
}

}  // namespace msgsieve
