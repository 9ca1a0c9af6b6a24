// The checks of the FBB directory, the configuration file and its values.
#include <cstring>

#include "base/plain_text.h"
#include "check/check_rules.h"
#include "check/near_miss.h"
#include "config/notice_recipients.h"

namespace msgsieve {

namespace {

// Field sizes that a value may exceed only to be cut, and the longest call
// FBB takes an import message for.
constexpr std::size_t kBbsCallField = 6;
constexpr std::size_t kImportPathField = 50;
constexpr std::size_t kLongestFbbCall = 6;

// The pattern takes every CR at the end of a line, or none, and puts one in their place, while sed
// keeps the LF itself. So LF, CR LF and CR CR LF all become CR LF, and a second run changes
// nothing. The blank at the end separates the path that is said next.
constexpr std::string_view kLineEndFix = "sed -i 's/\\r*$/\\r/' ";
constexpr std::string_view kMarkFix = "sed -i '1s/^\\xEF\\xBB\\xBF//' ";

#ifndef MSGSIEVE_EXAMPLE_CONFIG
#define MSGSIEVE_EXAMPLE_CONFIG "/usr/share/doc/msgsieve/examples/MSGSIEVE.CFG"
#endif

// Blanks before or after the text.
bool HasOuterBlanks(std::string_view s) {
  // The test for an empty text comes first because front() and back() need at least one character.
  return !s.empty() && (IsBlank(s.front()) || IsBlank(s.back()));
}

// A value line that holds an LF is part of a file with LF line ends, which
// is told of on its own.
bool HoldsLf(std::string_view line) {
  return line.find('\n') != std::string_view::npos;
}

// n is the recipient's number as people count, from 1; callers that loop from 0 pass i + 1.
void SayRecipient(Problems& p, int n) {
  Say(p, "recipient ");
  SayInt(p, n);
}

}  // namespace

// CheckConfigFile tells of each state that fails here. A new reason to distrust the values needs a
// change in both places, or the values go unchecked without a word.
bool ValuesReadable(const CheckFacts& f) {
  const LineEnds kind = ClassifyLineEnds(f.line_ends);
  return f.config_found && f.read_error == 0 && !f.byte_order_mark && kind != LineEnds::kLfOnly &&
         kind != LineEnds::kMixed;
}

void CheckDirectory(const CheckFacts& f, Problems& p) {
  if (f.dir_is_directory) return;
  Begin(p);
  Say(p, "the FBB directory ");
  Say(p, f.fbb_dir.View());
  Say(p, f.dir_exists ? " is no directory" : " does not exist");
  Say(p, ": held messages cannot be logged (run-time error 3)");
  SayFix(p);
  Say(p, "create it, or set MSGSIEVE_FBB_DIR to the directory that holds MSGSIEVE.CFG");
}

void CheckConfigFile(const CheckFacts& f, Problems& p) {
  // config_entry parts two cases: something stands at the path but is no regular file, or nothing
  // is there. Both lead to the same effect and fix, so only the beginning of the text differs.
  if (!f.config_found) {
    Begin(p);
    Say(p, f.config_entry ? "the configuration " : "no configuration file ");
    Say(p, f.config_path.View());
    Say(p, f.config_entry ? " is no regular file, so it is not read" : "");
    Say(p, ": held messages bring no notice and no alarm, and /REPORT drops the held-mail log");
    SayFix(p);
    Say(p, "write one (man 5 msgsieve.cfg), starting from the example: cp " MSGSIEVE_EXAMPLE_CONFIG
           " ");
    Say(p, f.config_path.View());
    // Without a file there are no line ends and no mark to judge.
    return;
  }
  if (f.read_error != 0) {
    Begin(p);
    Say(p, "cannot read ");
    Say(p, f.config_path.View());
    Say(p, ": ");
    Say(p, std::strerror(f.read_error));
    SayFix(p);
    Say(p, "make it readable");
    return;
  }
  const LineEnds kind = ClassifyLineEnds(f.line_ends);
  // These are the same two kinds that make ValuesReadable false; any other kind passes.
  const bool wrong_ends = kind == LineEnds::kLfOnly || kind == LineEnds::kMixed;
  if (wrong_ends) {
    Begin(p);
    Say(p, "the lines of ");
    Say(p, f.config_path.View());
    Say(p, kind == LineEnds::kLfOnly
               ? " end in LF alone, so msgsieve reads the whole file as one line"
               : " end in mixed ways, and every line must end in CR LF: a lone LF ends no "
                 "line, and a CR before CR LF makes an empty line of its own");
    Say(p, " (the values are checked once the line ends are right)");
    SayFix(p);
    Say(p, kLineEndFix);
    Say(p, f.config_path.View());
  }
  // A file can have wrong line ends and the mark at once, and then both problems are told, each
  // with its own command. The hint that the values are checked later is left out here if the first
  // problem gave it already.
  if (f.byte_order_mark) {
    Begin(p);
    Say(p, f.config_path.View());
    Say(p,
        " begins with a UTF-8 byte order mark (EF BB BF), which msgsieve reads as the first "
        "characters of the first line: a comment there is a value, and every later line moves "
        "one place");
    if (!wrong_ends) Say(p, " (the values are checked once the mark is gone)");
    SayFix(p);
    Say(p, kMarkFix);
    Say(p, f.config_path.View());
  }
}

void CheckBbsCall(const CheckFacts& f, Problems& p) {
  if (!ValuesReadable(f)) return;
  const FilterConfig& c = f.config;
  // The three cases exclude each other, and blanks are tried before length because they may be the
  // only cause of it: "QQ1BBB " has 7 characters, but its fix is to drop the blank, not to shorten
  // the call. Both look at the line as it was read, since the stored call is already cut to 6.
  if (c.BbsCall.Empty()) {
    Begin(p);
    Say(p, "no BBS call: notices and reports would be sent from an empty call");
    SayFix(p);
    Say(p, "put this board's call on the first value line");
  } else if (HasOuterBlanks(f.bbs_line) && !HoldsLf(f.bbs_line)) {
    Begin(p);
    Say(p, "the BBS call line ");
    SayQuoted(p, f.bbs_line);
    Say(p, " has blanks before or after the call, ");
    if (f.bbs_line.length > kBbsCallField) {
      Say(p, "and is cut to ");
      SayQuoted(p, c.BbsCall);
    } else {
      Say(p, "which the BBS call keeps");
    }
    SayFix(p);
    Say(p, "give the board's call alone, without blanks");
  } else if (f.bbs_line.length > kBbsCallField && !HoldsLf(f.bbs_line)) {
    Begin(p);
    Say(p, "the BBS call line ");
    SayQuoted(p, f.bbs_line);
    Say(p, " has more than 6 characters and is cut to ");
    SayQuoted(p, c.BbsCall);
    SayFix(p);
    Say(p, "give the board's call alone, at most 6 characters");
  }
  // From here the stored call counts, as that is what a run compares. The owner's call and the
  // example call each return once told, so the same call is not told again as one of the default
  // notice boards.
  if (Equal(c.BbsCall, kOwnerCall)) {
    Begin(p);
    Say(p,
        "the BBS call is QQ0AAA, the owner's call built into msgsieve: every summary carries "
        "the detail block, and MSGSIEVE.RPT and RLINES.TXT grow without limit");
    SayFix(p);
    Say(p, "put this board's own call on the first value line");
    return;
  }
  if (Equal(c.BbsCall, kExampleBbsCall)) {
    Begin(p);
    Say(p, "the BBS call is ");
    Say(p, kExampleBbsCall);
    Say(p, ", the call of the example configuration: notices and reports are signed with it");
    SayFix(p);
    Say(p, "put this board's own call on the first value line");
    return;
  }
  // Reached only by a call that is neither the owner's nor the example's.
  for (std::string_view board : kDefaultNoticeBoards) {
    if (!Equal(c.BbsCall, board)) continue;
    Begin(p);
    Say(p, "the BBS call is ");
    Say(p, board);
    Say(p,
        ", a call built into msgsieve: without a HELDMAIL recipient every held message brings "
        "a notice to QQ0AAA, the owner's call");
    SayFix(p);
    Say(p, "put this board's own call on the first value line");
  }
}

void CheckImportPath(const CheckFacts& f, Problems& p) {
  if (!ValuesReadable(f)) return;
  // This is the stored path, which may be cut; f.import_line holds the whole line. The checks
  // below judge the stored one, because a run opens that.
  const std::string_view path = f.config.ImportPath;
  if (path.empty()) {
    Begin(p);
    Say(p, "no import path: hold notices and reports are not written to FBB's import file");
    SayFix(p);
    Say(p, "put the path that fbbgetconf import prints on the second value line");
    return;
  }
  // A line of 57 characters is told with the number 57 and with the 50 that are left. The check
  // goes on afterwards, since the cut path may have further problems of its own.
  if (f.import_line.length > kImportPathField && !HoldsLf(f.import_line)) {
    Begin(p);
    Say(p, "the import path ");
    SayQuoted(p, f.import_line);
    Say(p, " has ");
    SayInt(p, f.import_line.length);
    Say(p, " characters and is cut to its first 50, ");
    SayQuoted(p, path);
    SayFix(p);
    Say(p,
        "give FBB an import file whose path has at most 50 characters (the import key of "
        "fbb.conf) and put that path here");
  }
  if (path.find_first_of("*?") != std::string_view::npos) {
    Begin(p);
    Say(p, "the import path ");
    SayQuoted(p, path);
    Say(p, " holds * or ?, which msgsieve takes for wildcards when it looks for the file");
    SayFix(p);
    Say(p, "give the import file's plain path");
  }
  const FbbSetting& fbb = f.fbb_import;
  // With no import setting found for FBB there is nothing to compare, so the path counts as FBB's
  // own and no mismatch is told.
  const bool fbbs_own = !fbb.has_value || Equal(fbb.value, path);
  const ImportFacts& im = f.import;
  // The order matters. GatherImport stops at the first fact that fails and leaves the later ones
  // false, so for a relative path dir_is_directory is false without having been looked at. Testing
  // it first would tell of a missing directory that nobody looked for. One of these problems is
  // told at most.
  if (!im.absolute) {
    Begin(p);
    Say(p, "the import path ");
    SayQuoted(p, path);
    Say(p,
        " is relative: it is taken from the directory FBB runs the filter in, where FBB does "
        "not import from");
    SayFix(p);
    Say(p, "give the full path that fbbgetconf import prints");
  } else if (!im.dir_is_directory) {
    Begin(p);
    Say(p, "the import file's directory ");
    Say(p, im.dir.View());
    Say(p, im.dir_exists ? " is no directory" : " does not exist");
    Say(p, ": held messages end in run-time error 3");
    SayFix(p);
    // Creating it helps only where FBB imports from.
    Say(p,
        fbbs_own ? "correct the import path, or create the directory" : "correct the import path");
  } else if (path.back() == '/' || im.file_is_directory) {
    Begin(p);
    Say(p, "the import path ");
    SayQuoted(p, path);
    Say(p, " names a directory");
    SayFix(p);
    Say(p, "give the path of FBB's import file, normally mail.in");
  } else if (!im.file_exists && im.has_other_case) {
    // The name alone, after the last slash: "mail.in" of "/fbb/mail.in". The path is absolute
    // here, so there is a slash to find.
    const std::string_view name = Tail(path, path.rfind('/') + 1);
    Begin(p);
    Say(p, "the import file ");
    Say(p, path);
    Say(p, " does not exist, but ");
    Say(p, im.other_case.View());
    Say(p, " does beside it: msgsieve would create ");
    Say(p, name);
    Say(p, " there, which FBB never reads");
    SayFix(p);
    Say(p, "spell the file name as ");
    Say(p, im.other_case.View());
  }
  // Told in addition to any problem above: a path can lack its directory and differ from FBB's
  // setting too.
  if (!fbbs_own) {
    Begin(p);
    Say(p, "the import path ");
    SayQuoted(p, path);
    Say(p, " is not FBB's import setting ");
    SayQuoted(p, fbb.value);
    Say(p, ", so FBB never reads the notices");
    SayFix(p);
    Say(p, "put ");
    SayQuoted(p, fbb.value);
    Say(p, " on the second value line");
  }
}

void CheckAlarm(const CheckFacts& f, Problems& p) {
  if (!ValuesReadable(f)) return;
  const std::string_view mode = f.config.AlarmMode;
  const std::string_view meant = NearMissOf(mode, kAlarmModes, std::size(kAlarmModes));
  // Only a value for which NearMissOf names a mode is told of; any other passes without a problem.
  if (meant.empty()) return;
  Begin(p);
  Say(p, "the alarm ");
  SayQuoted(p, mode);
  Say(p, " is none of BEEP, CW and OFF (upper case, no blanks), so it is silent");
  SayFix(p);
  Say(p, "write ");
  Say(p, meant);
  // When OFF itself was meant, the addition would offer the same word twice.
  if (!Equal(meant, kAlarmOff)) Say(p, ", or OFF for none");
}

namespace {

// Judges one keyword line of group n; what is the word that names it in the text, "notice" or
// "report". The comment case comes first, so a line that begins with # is told as a moved line and
// never as a misspelt keyword.
void CheckKeyword(Problems& p, int n, std::string_view what, std::string_view value,
                  std::string_view keyword) {
  if (!value.empty() && value[0] == '#') {
    Begin(p);
    SayRecipient(p, n);
    Say(p, "'s ");
    Say(p, what);
    Say(p, " keyword line ");
    SayQuoted(p, value);
    Say(p,
        " is a comment inside a group: it is taken as the keyword, and every later line moves "
        "one place");
    SayFix(p);
    Say(p, "put comments before a group's call only");
  } else if (IsNearMiss(value, keyword)) {
    Begin(p);
    SayRecipient(p, n);
    Say(p, "'s ");
    Say(p, what);
    Say(p, " keyword ");
    SayQuoted(p, value);
    Say(p, " is not ");
    Say(p, keyword);
    Say(p, " (upper case, no blanks), so it asks for nothing");
    SayFix(p);
    Say(p, "write ");
    Say(p, keyword);
  }
}

}  // namespace

void CheckRecipients(const CheckFacts& f, Problems& p) {
  if (!ValuesReadable(f)) return;
  const FilterConfig& c = f.config;
  // The second bound keeps i inside Entries and call_lines, whatever EntryCount says.
  for (int i = 0; i < c.EntryCount && i < kMaxEntries; ++i) {
    const NoticeEntry& e = c.Entries[i];
    // Only the exact keywords ask for something. A misspelt one does not, and CheckKeyword tells
    // of it below.
    const bool asks = Equal(e.HeldKeyword, kHeldKeyword) || Equal(e.ReportKeyword, kReportKeyword);
    const Text255& line = f.call_lines[i];
    // As with the BBS call, blanks go before length, so that a call too long only by its blanks
    // gets the fix for blanks. The line is taken as read, with nothing cut off.
    if (HasOuterBlanks(line)) {
      Begin(p);
      SayRecipient(p, i + 1);
      Say(p, "'s call line ");
      SayQuoted(p, line);
      Say(p, " has blanks before or after the call: they go into the address of its messages");
      SayFix(p);
      Say(p, "give the call alone, without blanks");
    } else if (line.length > kLongestFbbCall) {
      Begin(p);
      SayRecipient(p, i + 1);
      Say(p, "'s call ");
      SayQuoted(p, line);
      Say(p, " has more than 6 characters: FBB discards messages to it");
      SayFix(p);
      Say(p, "give the call alone, at most 6 characters");
    } else if (e.To.Empty() && asks) {
      // A group without a call matters only if it asks for messages; an empty group that asks for
      // nothing is no problem.
      Begin(p);
      SayRecipient(p, i + 1);
      Say(p, " has no call, but asks for notices or reports: FBB discards them");
      SayFix(p);
      Say(p, "put the recipient's call on the group's first line");
    }
    // Both keywords are judged whatever was told of the call, so one group can bring up to three
    // problems.
    CheckKeyword(p, i + 1, "notice", e.HeldKeyword, kHeldKeyword);
    CheckKeyword(p, i + 1, "report", e.ReportKeyword, kReportKeyword);
  }
  // This and the next two are about the configuration as a whole, so they stand after the loop and
  // are told once. With no groups at all, the loop does nothing and these still speak.
  if (!c.WantHeldNotice) {
    Begin(p);
    Say(p, "no recipient is marked HELDMAIL: held messages bring ");
    // SendsDefaultNotice decides whether the missing recipient means one built-in notice or none.
    Say(p, SendsDefaultNotice(c) ? "only the one notice to QQ0AAA, the owner's call built into "
                                   "msgsieve"
                                 : "no notice");
    SayFix(p);
    Say(p, "write HELDMAIL on the second line of the sysop's group");
  }
  if (!AnyReportRecipient(c)) {
    Begin(p);
    Say(p,
        "no recipient is marked REPORT: msgsieve /REPORT drops the held-mail records "
        "unreported");
    SayFix(p);
    Say(p, "write REPORT on the third line of the sysop's group");
  }
  // Only the first line lost is quoted, enough to find the place from which the rest is ignored.
  if (f.ignored_lines) {
    Begin(p);
    Say(p, "lines after the fifth recipient group are ignored, from ");
    SayQuoted(p, f.first_ignored);
    Say(p, " on: at most five groups are read");
    SayFix(p);
    Say(p, "keep five groups at most");
  }
}

}  // namespace msgsieve
