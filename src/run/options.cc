/*
 * Answers the commands a sysop types by hand, apart from the filter and report runs.
 * IsSysopCommand looks at the first argument alone, and the driver calls RunSysopCommand only
 * after it has said yes. RunSysopCommand picks the command by exact match, and argument counts are
 * checked before any output is opened. Text then goes through rs.io.ReportOut in the fixed order
 * OpenOut, write, CloseOut, while a command line that does not fit leaves that channel alone and
 * ends with kExitUsage.
 */
#include "run/options.h"

#include <string_view>

#include "base/io_error.h"
#include "base/plain_text.h"
#include "base/stderr_line.h"
#include "check/check_config.h"
#include "check/user_access.h"
#include "host/command_line.h"
#include "host/product.h"
#include "reports/explain.h"
#include "run/run_state.h"

namespace msgsieve {

namespace {

// The defaults named here are set in RunExplain, so the two must change together.
constexpr std::string_view kHelp =
    "Usage: msgsieve MESSAGE-FILE TYPE FROM TO [0]\n"
    "       msgsieve /REPORT\n"
    "       msgsieve --check [--as USER]\n"
    "       msgsieve --explain FILE [TYPE [FROM [TO]]]\n"
    "       msgsieve --help | --version\n"
    "\n"
    "msgsieve is FBB's external message filter (m_filter): FBB runs it for every\n"
    "incoming message and holds the message for the sysop when it exits with 3.\n"
    "\n"
    "  MESSAGE-FILE TYPE FROM TO  filter the message, as FBB runs msgsieve: exit 0\n"
    "                             accepts, 3 holds; a held message is logged,\n"
    "                             announced to the sysop and sounded\n"
    "  /REPORT                    turn the held-mail log into report messages\n"
    "  --check [--as USER]        check the configuration, and whether USER (the\n"
    "                             caller unless given) may write msgsieve's files;\n"
    "                             exit 0 when nothing is wrong, 1 otherwise\n"
    "  --explain FILE [TYPE [FROM [TO]]]\n"
    "                             tell why a filter run would hold or accept the\n"
    "                             message (TYPE B, FROM NOCALL, TO ALL unless given);\n"
    "                             exit 3 or 0 as that run would\n"
    "  --help, -h                 show this help\n"
    "  --version, -V              show the version\n"
    "\n"
    "--check and --explain write no file. The files live in the FBB directory:\n"
    "$MSGSIEVE_FBB_DIR, else the directory fixed at build time (--check names it).\n"
    "See msgsieve(8) and msgsieve.cfg(5).\n";

constexpr std::string_view kUsage =
    "usage: msgsieve --help | --version | --check [--as USER] | --explain FILE [TYPE [FROM "
    "[TO]]]";

// Compares the characters, not the pointers; arg must not be null, since the view is built by
// reading up to the terminator.
bool Is(const char* arg, std::string_view name) {
  return std::string_view(arg) == name;
}

// Emits two lines through one buffer, which is why it is started afresh before the usage text.
// Callers with no argument to name pass an empty arg.
int UsageError(std::string_view what, std::string_view arg) {
  static StderrLine line;
  StartStderrLine(line);
  AddText(line, what);
  AddField(line, arg);
  EmitStderrLine(line);
  StartStderrLine(line);
  AddText(line, kUsage);
  EmitStderrLine(line);
  return kExitUsage;
}

// Standard output for the command's text; written in full at Close.
PlainOut OpenOut(RunState& rs, CheckSite open_site, CheckSite write_site) {
  Bind(rs.io.ReportOut, "");
  EndRunOnError(Create(rs.io.ReportOut), open_site);
  return PlainOut{rs.io.ReportOut, write_site};
}

// Must run before the exit code is returned: the text is written in full only at Close, so a
// failed write can first show here.
void CloseOut(RunState& rs, CheckSite site) {
  EndRunOnError(Close(rs.io.ReportOut), site);
}

int ShowText(RunState& rs, std::string_view text) {
  PlainOut out = OpenOut(rs, CheckSite::kUsageCreate, CheckSite::kUsageWrite);
  Put(out, text);
  CloseOut(rs, CheckSite::kUsageClose);
  return 0;
}

// argc counts the program name and --check too: 2 is the plain form, 4 the form with --as USER. A
// null as_user stands for the caller.
int RunCheck(RunState& rs, int argc, const char* const* argv) {
  static UserIds user;
  const UserIds* as_user = nullptr;
  if (argc == 4 && Is(argv[2], "--as")) {
    if (!LookUpUser(argv[3], user)) {
      static StderrLine line;
      StartStderrLine(line);
      AddText(line, "--as: no user ");
      AddField(line, argv[3]);
      AddText(line, " in /etc/passwd");
      EmitStderrLine(line);
      return kExitUsage;
    }
    as_user = &user;
  } else if (argc == 3 && Is(argv[2], "--as")) {
    return UsageError("--as needs a user name", "");
  } else if (argc != 2) {
    // argc is at least 3 here, because argv[1] was matched and 2 is excluded, so argv[2] exists.
    return UsageError("unexpected argument to --check: ", argv[2]);
  }
  PlainOut out = OpenOut(rs, CheckSite::kConsoleOpen, CheckSite::kConsoleWrite);
  const int code = CheckConfiguration(as_user, rs.io, out);
  CloseOut(rs, CheckSite::kConsoleClose);
  return code;
}

int RunExplain(RunState& rs, int argc, const char* const* argv) {
  if (argc < 3) return UsageError("--explain needs a message file", "");
  if (argc > 6) return UsageError("unexpected argument to --explain: ", argv[6]);
  // The parameters of a filter run, read from a command line as FBB would
  // give it, with the defaults for those not given.
  const char* run_argv[] = {argv[0], argv[2], "B", "NOCALL", "ALL"};
  // Dropping "--explain" shifts each argument down one place. For "--explain m.txt P SYSOP" argc
  // is 5: P lands in slot 2, SYSOP in slot 3, and slot 4 keeps ALL. The limit of 6 above keeps the
  // last index at 4, inside the array.
  for (int i = 3; i < argc; ++i) run_argv[i - 1] = argv[i];
  rs.command_line = ParseCommandLine(5, run_argv);
  FillMessageParams(rs.command_line, rs.params);
  // The driver branches to this command before its own ReadConfig, so rs.config has not been
  // filled by it at this point.
  ExplainRun run{rs.params, rs.config, rs.analysis, rs.row, rs.io};
  PlainOut out = OpenOut(rs, CheckSite::kConsoleOpen, CheckSite::kConsoleWrite);
  const int code = ExplainMessage(run, out);
  CloseOut(rs, CheckSite::kConsoleClose);
  return code;
}

}  // namespace

bool IsSysopCommand(int argc, const char* const* argv) {
  if (argc < 2) return false;
  const std::string_view first = argv[1];
  // substr stops at the end of a shorter argument, so "" and "-" are simply not matched. A bare
  // "--" or a misspelt option does match, and so ends as a usage error instead of being taken for
  // a message file.
  return first.substr(0, 2) == "--" || first == "-h" || first == "-V";
}

// Needs argc of at least 2, which IsSysopCommand has established.
int RunSysopCommand(RunState& rs, int argc, const char* const* argv) {
  const char* command = argv[1];
  if (Is(command, "--help") || Is(command, "-h")) {
    return argc == 2 ? ShowText(rs, kHelp) : UsageError("unexpected argument: ", argv[2]);
  }
  if (Is(command, "--version") || Is(command, "-V")) {
    if (argc != 2) return UsageError("unexpected argument: ", argv[2]);
    // The literals are joined at compile time, so MSGSIEVE_VERSION has to be a string literal.
    static constexpr std::string_view kVersionLine = "msgsieve " MSGSIEVE_VERSION "\n";
    return ShowText(rs, kVersionLine);
  }
  if (Is(command, "--check")) return RunCheck(rs, argc, argv);
  if (Is(command, "--explain")) return RunExplain(rs, argc, argv);
  return UsageError("unknown option ", command);
}

}  // namespace msgsieve
