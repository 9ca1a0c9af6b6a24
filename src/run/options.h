// The sysop's own commands on Linux: a command line whose first argument
// begins with "--" (FBB never passes one), or is "-h" or "-V":
//
//   --help, -h                          the command lines, on standard output
//   --version, -V                       "msgsieve <version>"
//   --check [--as USER]                 config/check_config.h
//   --explain FILE [TYPE [FROM [TO]]]   reports/explain.h; TYPE is B, FROM
//                                       NOCALL and TO ALL unless given
//
// None of them needs a configuration. A command line they do not fit gives
// a usage line on standard error and the exit code 2. Every other command
// line is a run as FBB starts it (run/run_driver.h).
#ifndef MSGSIEVE_RUN_OPTIONS_H_
#define MSGSIEVE_RUN_OPTIONS_H_

namespace msgsieve {

struct RunState;

inline constexpr int kExitUsage = 2;

bool IsSysopCommand(int argc, const char* const* argv);

// Gives the exit code: 0 (--check: nothing wrong), 1 (--check: problems),
// 2 (a command line that fits none), or the verdict of --explain.
int RunSysopCommand(RunState& rs, int argc, const char* const* argv);

}  // namespace msgsieve

#endif  // MSGSIEVE_RUN_OPTIONS_H_
