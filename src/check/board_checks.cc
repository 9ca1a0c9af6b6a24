// The checks against the board around the configuration: FBB's own calls
// and users, what FBB's user may do with msgsieve's files, FBB's m_filter
// and the report run's directory; the problem list and the table.
#include <unistd.h>

#include <cstring>

#include "base/plain_text.h"
#include "check/check_rules.h"

namespace msgsieve {

// Builds the list of problems that --check prints and judges the gathered facts against FBB's own
// setup. RunChecks empties the list and hands the same facts and list to each row of kCheckTable
// in turn. A check that finds a mistake calls Begin once, then adds the sentence in pieces with
// Say and its relatives, and SayFix parts the mistake from its remedy. The texts lie end to end in
// one buffer, and ProblemAt finds each again from its start offset.
void ClearProblems(Problems& p) {
  p.count = 0;
  p.used = 0;
  p.start[0] = 0;
}

// A text ends where the next one starts, and the last one ends at used. With starts 0 and 40 and
// used 95, problem 1 is the 55 bytes from 40 on. The view points into p.text, so it holds only
// until the list is cleared or filled anew. An n out of range gives an empty view.
std::string_view ProblemAt(const Problems& p, int n) {
  if (n < 0 || n >= p.count) return std::string_view();
  const std::size_t end = n + 1 < p.count ? p.start[n + 1] : p.used;
  return std::string_view(p.text + p.start[n], end - p.start[n]);
}

void Begin(Problems& p) {
  if (p.count >= kMaxProblems) return;
  p.start[p.count++] = p.used;
}

void Say(Problems& p, std::string_view text) {
  // As n never exceeds room, used never passes kProblemBytes and this subtraction cannot wrap.
  // With 10 bytes left, a text of 25 gives its first 10 and later texts add nothing.
  const std::size_t room = kProblemBytes - p.used;
  const std::size_t n = text.size() < room ? text.size() : room;
  std::memcpy(p.text + p.used, text.data(), n);
  p.used += n;
}

void SayInt(Problems& p, std::int64_t value) {
  Say(p, FormatInt(value));
}

void SayQuoted(Problems& p, std::string_view text) {
  char quoted[4];
  Say(p, "\"");
  // QuoteByte writes the printed form of one byte into quoted and returns its length, so quoted
  // must hold the longest form.
  for (char c : text) Say(p, std::string_view(quoted, QuoteByte(c, quoted)));
  Say(p, "\"");
}

void SayFix(Problems& p) {
  Say(p, "; fix: ");
}

Text255 CallOnly(std::string_view call) {
  Text255 only;
  // Without a dot find gives npos, and substr then keeps the whole text. "n0call.abc.eu" becomes
  // "N0CALL"; a suffix such as "-1" stays, as only the dot cuts.
  Assign(only, call.substr(0, call.find('.')));
  for (std::size_t i = 0; i < only.length; ++i) only.chars[i] = ToUpper(only.chars[i]);
  return only;
}

namespace {

// Both sides lose route and letter case first, so "n0call" matches "N0CALL.ABC".
bool SameCall(std::string_view a, std::string_view b) {
  return Equal(CallOnly(a), CallOnly(b));
}

void SayUser(Problems& p, const UserIds& u) {
  if (u.name.Empty()) {
    Say(p, "uid ");
    SayInt(p, u.uid);
  } else {
    Say(p, u.name);
  }
}

void SayWhy(Problems& p, const AccessAnswer& a) {
  // A directory on the way that may not be searched is named itself, since the error text alone
  // would not show which part of the path refuses.
  if (a.blocked_at[0] != '\0') {
    Say(p, "no search permission on ");
    Say(p, a.blocked_at);
  } else {
    Say(p, std::strerror(a.error));
  }
}

// One access problem: "the user U may not <what> <path> (<why>): <effect>".
void DeniedAccess(const CheckFacts& f, Problems& p, const AccessFact& a, std::string_view path,
                  std::string_view what, std::string_view effect) {
  // An access that was not judged is silent here, just like one that is granted.
  if (!a.asked || a.answer.error == 0) return;
  Begin(p);
  Say(p, "the user ");
  SayUser(p, f.user);
  Say(p, " may not ");
  Say(p, what);
  Say(p, " ");
  Say(p, path);
  Say(p, " (");
  SayWhy(p, a.answer);
  Say(p, "): ");
  Say(p, effect);
  SayFix(p);
  Say(p, "let ");
  SayUser(p, f.user);
  Say(p, " write there (chown or chmod), or run FBB and the report as a user that may");
}

void SayRestart(Problems& p) {
  Say(p, ", then restart xfbbd");
}

}  // namespace

void CheckKnownCalls(const CheckFacts& f, Problems& p) {
  if (!ValuesReadable(f)) return;
  const FilterConfig& c = f.config;
  const FbbSetting& call = f.fbb_callsign;
  // Two empty values are no mismatch: the calls are compared only when both sides have one.
  if (call.has_value && !call.value.Empty() && !c.BbsCall.Empty() &&
      !SameCall(c.BbsCall, call.value)) {
    const Text255 board = CallOnly(call.value);
    Begin(p);
    Say(p, "the BBS call ");
    SayQuoted(p, c.BbsCall);
    Say(p, " is not FBB's call ");
    SayQuoted(p, board);
    Say(p,
        " (its callsign setting without the route): notices and reports come from a call "
        "that is not the board's");
    SayFix(p);
    Say(p, "put ");
    SayQuoted(p, board);
    Say(p, " on the first value line");
  }
  const FbbSetting& sysop = f.fbb_sysop;
  const bool sysop_known = sysop.has_value && !sysop.value.Empty();
  // With neither a sysop nor a user list there is nothing to hold a recipient against. Past this
  // line at least one of them is there, and the wording below relies on it.
  if (!sysop_known && !f.users.read) return;
  for (int i = 0; i < c.EntryCount && i < kMaxEntries; ++i) {
    const NoticeEntry& e = c.Entries[i];
    const bool asks = Equal(e.HeldKeyword, kHeldKeyword) || Equal(e.ReportKeyword, kReportKeyword);
    // A group with neither keyword in force gets no mail, so its call does not matter. The length
    // is taken from the line as read, because the field may have cut the call.
    if (!asks || e.To.Empty() || f.call_lines[i].length > 6) continue;
    // Either match is enough: the sysop's call passes even when the user list lacks it, and a
    // listed user need not be the sysop.
    if (sysop_known && SameCall(e.To, sysop.value)) continue;
    if (f.users.read && f.users.known[i]) continue;
    Begin(p);
    Say(p, "recipient ");
    SayInt(p, i + 1);
    Say(p, "'s call ");
    SayQuoted(p, e.To);
    if (sysop_known) {
      Say(p, " is not FBB's sysop ");
      SayQuoted(p, CallOnly(sysop.value));
    }
    if (f.users.read) {
      // " nor" continues the sysop clause, while " is no user" opens the statement when no sysop
      // is known. The branch without users always follows the sysop clause, as the early return
      // rules out both being absent.
      Say(p, sysop_known ? " nor a user FBB knows (" : " is no user FBB knows (");
      Say(p, f.users.file.View());
      Say(p, ")");
    } else {
      Say(p, " (FBB's users were not read)");
    }
    Say(p, ": FBB stores its notices and reports for a call nobody reads");
    SayFix(p);
    Say(p, "give the sysop's call or a user's");
  }
}

// Each access is judged by itself, so one run can report up to five problems here. Creating a file
// depends on the directory and opening one on the file, which is why the import file and its
// directory are asked separately.
void CheckAccess(const CheckFacts& f, Problems& p) {
  DeniedAccess(f, p, f.dir_access, f.fbb_dir.View(), "create files in the FBB directory",
               "a held message ends in run-time error 5");
  DeniedAccess(f, p, f.config_access, f.config_path.View(), "read the configuration",
               "every filter run ends in run-time error 5");
  DeniedAccess(f, p, f.log_access, f.held_log.View(), "read and write the held-mail log",
               "a held message or the report run ends in run-time error 5");
  DeniedAccess(f, p, f.import_access, f.config.ImportPath, "read and write the import file",
               "a held message ends in run-time error 5");
  DeniedAccess(f, p, f.import_dir_access, f.import.dir.View(), "create files in",
               "msgsieve creates the import file and FBB's import lock there");
}

// Goes from presence to permission to program to directory. A later question makes sense only once
// there is a file to run, so the first three kinds return at once.
void CheckFilter(const CheckFacts& f, Problems& p) {
  const FilterFacts& m = f.filter;
  switch (m.kind) {
    case FilterKind::kNotLooked:
      return;
    case FilterKind::kMissing:
      Begin(p);
      Say(p, "there is no ");
      Say(p, m.path.View());
      Say(p,
          ": FBB runs no filter, and once the shell answers 127 it calls none until it is "
          "restarted");
      SayFix(p);
      Say(p, "ln -s ");
      // When the facts name no program, the suggested command falls back to the usual path so that
      // it can still be typed as shown.
      Say(p, m.program.Empty() ? std::string_view("/usr/sbin/msgsieve") : m.program.View());
      Say(p, " ");
      Say(p, m.path.View());
      SayRestart(p);
      return;
    case FilterKind::kNotRegular:
      Begin(p);
      Say(p, m.path.View());
      Say(p,
          " is no file that can be run (a directory, a device or a link to nothing): FBB "
          "calls no filter once the shell answers 127");
      SayFix(p);
      Say(p, "make it a link to msgsieve or a script that execs it");
      SayRestart(p);
      return;
    default:
      break;
  }
  // This does not return: a file the user may not run may also be the wrong program, and both are
  // then reported in one pass.
  if (m.run.asked && m.run.answer.error != 0) {
    Begin(p);
    Say(p, "the user ");
    SayUser(p, f.user);
    // A script needs read permission as well, because its interpreter has to open it.
    Say(p, m.kind == FilterKind::kScript ? " may not read and run " : " may not run ");
    Say(p, m.path.View());
    Say(p, " (");
    SayWhy(p, m.run.answer);
    Say(p, "): FBB stores every message unfiltered (the shell answers 126)");
    SayFix(p);
    Say(p, "chmod 755 ");
    Say(p, m.path.View());
    SayRestart(p);
  }
  if (!m.is_this_program) {
    Begin(p);
    Say(p, m.path.View());
    // Such a script has no program to name, so it gets a sentence of its own.
    if (m.kind == FilterKind::kScript && !m.script_has_exec) {
      Say(p, " is a script with no exec line, so it does not run msgsieve");
    } else {
      Say(p, m.kind == FilterKind::kLink     ? " is a link to "
             : m.kind == FilterKind::kScript ? " is a script that runs "
                                             : " is a program, ");
      // For a plain program the path already names it, giving "is a program, not this msgsieve"; a
      // link gives "is a link to X, not this msgsieve".
      Say(p, m.kind == FilterKind::kProgram ? std::string_view("") : m.program.View());
      Say(p, m.kind == FilterKind::kProgram ? "not this msgsieve" : ", not this msgsieve");
    }
    Say(p, ": FBB's filter runs are not the ones checked here");
    SayFix(p);
    Say(p, "make it a link to this msgsieve or a script that execs it");
    SayRestart(p);
    // Which directory another program would use says nothing about msgsieve's runs, so the
    // comparison below is skipped.
    return;
  }
  if (m.same_dir) return;
  Begin(p);
  Say(p, m.path.View());
  // Only a script can set the variable itself; for a link or a program m.dir is reported as the
  // directory used without it.
  Say(p, m.kind == FilterKind::kScript && m.sets_dir ? " sets MSGSIEVE_FBB_DIR to "
                                                     : " sets no MSGSIEVE_FBB_DIR, so it uses ");
  Say(p, m.dir.View());
  Say(p, ", not the directory checked here, ");
  Say(p, f.fbb_dir.View());
  Say(p, ": the filter runs read another configuration");
  SayFix(p);
  Say(p, "check that directory (MSGSIEVE_FBB_DIR=");
  Say(p, m.dir.View());
  // Two remedies are offered: check the directory the filter really uses, or move the filter to
  // the one checked here. A script needs only its setting changed, while a link or program must
  // first become a script.
  Say(p, m.kind == FilterKind::kScript
             ? " msgsieve --check), or make the script set MSGSIEVE_FBB_DIR="
             : " msgsieve --check), or make m_filter a script that sets "
               "MSGSIEVE_FBB_DIR=");
  Say(p, f.fbb_dir.View());
  SayRestart(p);
}

void CheckReportSettings(const CheckFacts& f, Problems& p) {
  const ReportSettingsFacts& r = f.report;
  // Settings that could not be opened are no problem here; PutReportSettings shows the reason
  // among the facts.
  if (!r.found || r.same_dir) return;
  Begin(p);
  Say(p, "the report run's FBB directory ");
  Say(p, r.dir.View());
  // This choice and the one after the file name form one parenthesis, so both must test sets_dir.
  Say(p, r.sets_dir ? " (MSGSIEVE_FBB_DIR of " : " (the built-in one, as ");
  Say(p, r.file.View());
  Say(p, r.sets_dir ? ")" : " sets no MSGSIEVE_FBB_DIR)");
  Say(p, " is not the directory checked here, ");
  Say(p, f.fbb_dir.View());
  Say(p, ": /REPORT reads another held-mail log than the filter runs write");
  SayFix(p);
  Say(p, "set MSGSIEVE_FBB_DIR=");
  Say(p, f.fbb_dir.View());
  Say(p, " in ");
  Say(p, r.file.View());
}

// The order of the rows is the order in which problems are printed. The table is initialized at
// compile time, so it is ready before any code runs.
constinit const CheckRow kCheckTable[] = {
    {"directory", CheckDirectory},
    {"config file", CheckConfigFile},
    {"BBS call", CheckBbsCall},
    {"import path", CheckImportPath},
    {"alarm", CheckAlarm},
    {"recipients", CheckRecipients},
    {"FBB's calls", CheckKnownCalls},
    {"access", CheckAccess},
    {"m_filter", CheckFilter},
    {"report run", CheckReportSettings},
};
const std::size_t kCheckCount = std::size(kCheckTable);

void RunChecks(const CheckFacts& f, Problems& p) {
  ClearProblems(p);
  // Every row runs whatever earlier rows found, so a check must itself guard against facts that
  // are absent, as CheckKnownCalls does with ValuesReadable.
  for (const CheckRow& row : kCheckTable) row.check(f, p);
}

}  // namespace msgsieve
