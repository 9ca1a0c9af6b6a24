// The printer of --check: the facts as found, then the problems of the
// check table (check_rules.h) and their count.
#include "check/check_config.h"

#include <cstring>

#include "check/check_rules.h"
#include "check/check_settings.h"
#include "check/gather_facts.h"

namespace msgsieve {

namespace {

// Prints the report of --check and gives its exit value. CheckConfiguration has the facts
// gathered, passes them to PutValues, which prints them section by section through the Put
// functions, and then runs the check table over the same facts. The facts therefore appear even
// when problems follow, and printing them judges little beyond saying how a value is understood.
// Problems from the settings file are added to the count, which decides between 0 and 1.
void PutYesNo(PlainOut& out, bool yes) {
  Put(out, yes ? " (yes)" : " (no)");
}

void PutUserName(PlainOut& out, const UserIds& u) {
  // An account without a name is still identified, by its number.
  if (u.name.Empty()) {
    Put(out, "uid ");
    PutInt(out, u.uid);
  } else {
    Put(out, u.name);
  }
}

void PutAlarm(PlainOut& out, std::string_view mode) {
  Put(out, "alarm: ");
  PutQuoted(out, mode);
  // The quoted mode is the text as read, and the parenthesis is what AlarmSoundOf makes of it.
  // Each case ends the line itself, so a new sound needs its own case here.
  switch (AlarmSoundOf(mode)) {
    case AlarmSound::kBeep:
      PutLine(out, " (one tone)");
      return;
    case AlarmSound::kMorseHold:
      PutLine(out, " (HOLD in Morse code)");
      return;
    case AlarmSound::kSilent:
      PutLine(out, " (silent)");
      return;
  }
}

// "<label>: <value> (<where from>)", or why there is none and so what is not
// compared.
void PutFbbSetting(PlainOut& out, std::string_view label, std::string_view key, const FbbSetting& f,
                   std::string_view unused) {
  Put(out, label);
  Put(out, ": ");
  // The order of the tests matters: a file that has the key must be taken before the plain kFile
  // branch, which means that the file was read but lacks it. The last two branches are for no
  // source at all.
  if (f.source == FbbSettingSource::kFbbGetConf) {
    PutQuoted(out, f.value);
    Put(out, " (fbbgetconf ");
    Put(out, key);
    PutLine(out, ")");
  } else if (f.source == FbbSettingSource::kFile && f.has_value) {
    PutQuoted(out, f.value);
    Put(out, " (");
    Put(out, key);
    Put(out, " line of ");
    Put(out, f.file);
    PutLine(out, ")");
  } else if (f.source == FbbSettingSource::kFile) {
    Put(out, "none in ");
    Put(out, f.file);
    Put(out, " (FBB takes its built-in default; ");
    Put(out, unused);
    PutLine(out, ")");
  } else if (f.from_override) {
    // The override names one file, so the message gives that file and its error instead of the
    // usual places.
    Put(out, "not found (");
    Put(out, kFbbConfOverride);
    Put(out, " names ");
    Put(out, f.file);
    Put(out, ": ");
    Put(out, std::strerror(f.error));
    Put(out, "; ");
    Put(out, unused);
    PutLine(out, ")");
  } else {
    // Gives "not found (fbbgetconf import failed, no fbb.conf in ..." when the command ran, and
    // "not found (no fbbgetconf, no fbb.conf in ..." when it did not.
    Put(out, f.fbbgetconf_ran ? "not found (fbbgetconf " : "not found (no fbbgetconf");
    if (f.fbbgetconf_ran) {
      Put(out, key);
      Put(out, " failed");
    }
    Put(out, ", no fbb.conf in /etc/ax25 or /usr/local/etc/ax25; ");
    Put(out, unused);
    PutLine(out, ")");
  }
}

void PutConfigValues(const CheckFacts& f, PlainOut& out) {
  const LineEndCounts& c = f.line_ends;
  Put(out, "line ends: ");
  Put(out, LineEndsName(ClassifyLineEnds(c)));
  // Counts are shown only for a mixed file, where they tell which kind is the odd one: 12 CR LF
  // and 1 LF alone point to a single stray line.
  if (ClassifyLineEnds(c) == LineEnds::kMixed) {
    Put(out, " (");
    PutInt(out, c.crlf);
    Put(out, " CR LF, ");
    PutInt(out, c.cr);
    Put(out, " CR alone, ");
    PutInt(out, c.lf);
    Put(out, " LF alone)");
  }
  if (f.byte_order_mark) Put(out, ", after a UTF-8 byte order mark");
  NewLine(out);
  const FilterConfig& cfg = f.config;
  Put(out, "BBS call: ");
  PutQuoted(out, cfg.BbsCall);
  NewLine(out);
  Put(out, "import path: ");
  PutQuoted(out, cfg.ImportPath);
  NewLine(out);
  PutAlarm(out, cfg.AlarmMode);
  for (int i = 0; i < cfg.EntryCount && i < kMaxEntries; ++i) {
    const NoticeEntry& e = cfg.Entries[i];
    Put(out, "recipient ");
    PutInt(out, i + 1);
    Put(out, ": ");
    PutQuoted(out, e.To);
    Put(out, ", notices ");
    PutQuoted(out, e.HeldKeyword);
    // The same test as in CheckKnownCalls, so "(yes)" marks a keyword that the checks count as
    // asking for notices.
    PutYesNo(out, Equal(e.HeldKeyword, kHeldKeyword));
    Put(out, ", report ");
    PutQuoted(out, e.ReportKeyword);
    PutYesNo(out, Equal(e.ReportKeyword, kReportKeyword));
    NewLine(out);
  }
}

void PutFilter(const FilterFacts& m, PlainOut& out) {
  // Nothing is printed, because the line for FBB's filter directory just before already says that
  // m_filter is not checked.
  if (m.kind == FilterKind::kNotLooked) return;
  Put(out, "m_filter: ");
  Put(out, m.path.View());
  switch (m.kind) {
    case FilterKind::kMissing:
      Put(out, " (missing)");
      break;
    case FilterKind::kLink:
      Put(out, ", a link to ");
      Put(out, m.program.View());
      break;
    case FilterKind::kScript:
      // Without an exec line there is no program to name, so the next line must test the same
      // flag.
      Put(out, m.script_has_exec ? ", a script that runs " : ", a script without exec");
      if (m.script_has_exec) Put(out, m.program.View());
      if (m.sets_dir) {
        Put(out, " with MSGSIEVE_FBB_DIR=");
        Put(out, m.dir.View());
      }
      break;
    case FilterKind::kProgram:
      Put(out, ", a program");
      break;
    // Only kNotRegular gets here, since kNotLooked has returned above.
    default:
      Put(out, " (no file that can be run)");
      break;
  }
  PutLine(out, "; xfbbd must be restarted after m_filter changes");
}

void PutUsers(const CheckFacts& f, PlainOut& out) {
  const FbbUsersFacts& u = f.users;
  Put(out, "FBB's users: ");
  if (u.read) {
    PutInt(out, u.count);
    Put(out, " in ");
    Put(out, u.file.View());
  } else if (u.file.Empty()) {
    Put(out, "not read (FBB's data directory is not known; recipients not compared with them)");
  } else {
    Put(out, "not read (");
    Put(out, u.file.View());
    Put(out, ": ");
    // A file of the wrong size was read without a system error, so strerror would have nothing
    // fitting to say.
    Put(out, u.unknown_layout ? "no file of FBB's user records" : std::strerror(u.error));
    Put(out, "; recipients not compared with them)");
  }
  NewLine(out);
}

void PutReportSettings(const ReportSettingsFacts& r, PlainOut& out) {
  Put(out, "report run's FBB directory: ");
  // Without the file the directory is not known, and a missing file counts as such an error too.
  // Returning here keeps r.dir from being shown as if it were found.
  if (!r.found) {
    Put(out, "not known (");
    Put(out, r.file.View());
    Put(out, ": ");
    Put(out, std::strerror(r.error));
    PutLine(out, "; not compared)");
    return;
  }
  Put(out, r.dir.View());
  Put(out,
      r.sets_dir ? " (MSGSIEVE_FBB_DIR of " : " (built-in, as MSGSIEVE_FBB_DIR is not set in ");
  Put(out, r.file.View());
  PutLine(out, ")");
}

void PutUser(const CheckFacts& f, PlainOut& out) {
  Put(out, "user: ");
  PutUserName(out, f.user);
  switch (f.user_source) {
    case CheckUser::kCaller:
      PutLine(out, " (the caller)");
      return;
    case CheckUser::kAs:
      PutLine(out, " (--as)");
      return;
    case CheckUser::kDirOwner:
      PutLine(out, " (the owner of the FBB directory, as root gave no --as)");
      // Only this case gets the note, as the owner is derived from the directory rather than
      // chosen by whoever runs the check.
      PutLine(out,
              "note: FBB's filter runs as the user xfbbd runs as: ps -o user= -C xfbbd prints "
              "it; give it with --check --as USER");
      return;
  }
}

void PutValues(const CheckFacts& f, PlainOut& out) {
  Put(out, "FBB directory: ");
  Put(out, f.fbb_dir.View());
  PutLine(out, f.dir_from_environment ? " (from MSGSIEVE_FBB_DIR)"
                                      : " (built-in default; MSGSIEVE_FBB_DIR is not set)");
  Put(out, "configuration: ");
  Put(out, f.config_path.View());
  // Tells three states apart: a regular file gets no remark, an entry of another type is "no
  // regular file", and no entry at all is "missing".
  PutLine(out, f.config_found ? "" : (f.config_entry ? " (no regular file)" : " (missing)"));
  // After a failed read the configuration holds no values worth showing, so its section is left
  // out while FBB's settings still follow.
  if (f.config_found && f.read_error == 0) PutConfigValues(f, out);
  PutFbbSetting(out, "FBB's import setting", "import", f.fbb_import, "not compared");
  PutFbbSetting(out, "FBB's filter directory", "fdir", f.fbb_fdir, "m_filter not checked");
  PutFilter(f.filter, out);
  PutFbbSetting(out, "FBB's call", "callsign", f.fbb_callsign, "not compared");
  PutFbbSetting(out, "FBB's sysop", "sysop", f.fbb_sysop, "not compared");
  PutUsers(f, out);
  PutReportSettings(f.report, out);
  PutUser(f, out);
}

}  // namespace

int CheckConfiguration(const UserIds* as_user, RunChannels& io, PlainOut& out) {
  static CheckFacts facts;
  // The static object keeps the facts of an earlier call, so it is reset before gathering. Being
  // shared, it also means that two calls must not run at once.
  facts = CheckFacts{};
  GatherFacts(as_user, io, facts);
  PutValues(facts, out);
  static Problems problems;
  // The list is static too but needs no reset here, as RunChecks clears it first.
  RunChecks(facts, problems);
  for (int i = 0; i < problems.count; ++i) {
    Put(out, "problem: ");
    PutLine(out, ProblemAt(problems, i));
  }
  // The settings file's own section and problems follow the configuration's.
  const int count = problems.count + CheckSettings(out);
  // Zero needs both parts to be without problems; 2 from the table and 1 from the settings file
  // print "3 problems found" and give 1.
  if (count == 0) {
    PutLine(out, "no problems found");
    return 0;
  }
  PutInt(out, count);
  PutLine(out, count == 1 ? " problem found" : " problems found");
  return 1;
}

}  // namespace msgsieve
