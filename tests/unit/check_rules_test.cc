/*
 * Feeds hand-made CheckFacts to RunChecks and compares the problem texts it reports, word for word
 * and in order. GoodBoard builds a board that reports nothing, a row of the table changes some of
 * its facts through a lambda, and the main test holds the outcome against the row's list. Because
 * the baseline is silent, what a row reports comes from its own change. A change often has to
 * adjust a second fact too, so that an unrelated check stays quiet. Two short tests at the end pin
 * the check table and the way a route is dropped from a call.
 */
#include "check/check_rules.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace msgsieve {
namespace {

// A good board: every check passes.
CheckFacts GoodBoard() {
  // Facts not set below keep the defaults of CheckFacts, and rows build on that: FBB's users count
  // as not read, and the filter script has no exec line, until a row says otherwise.
  CheckFacts f;
  SetPath(f.fbb_dir, "/fbb");
  SetPath(f.builtin_dir, "/fbb");
  // Existence and being a directory are separate facts with separate texts. Clearing both gives
  // "does not exist", clearing the second alone gives "is no directory".
  f.dir_exists = f.dir_is_directory = true;
  SetPath(f.config_path, "/fbb/MSGSIEVE.CFG");
  // The entry flag says that something has this name, the found flag that it can be taken as the
  // configuration. Entry without found is reported as "no regular file"; neither is reported as
  // "no configuration file".
  f.config_entry = f.config_found = true;
  // Six line ends match the six values set below: the BBS call, the import path, the alarm and one
  // recipient group of three lines.
  f.line_ends.crlf = 6;
  FilterConfig& c = f.config;
  Assign(c.BbsCall, "QQ0ZZZ");
  Assign(c.ImportPath, "/fbb/mail.in");
  Assign(c.AlarmMode, "OFF");
  c.EntryCount = 1;
  Assign(c.Entries[0].To, "QQ0SYS");
  Assign(c.Entries[0].HeldKeyword, "HELDMAIL");
  Assign(c.Entries[0].ReportKeyword, "REPORT");
  // Set by hand because nothing here derives it from the entries. A row that changes a HELDMAIL
  // keyword goes through Recipient(), which works the flag out again.
  c.WantHeldNotice = true;
  // The lines as written in the file stand beside the parsed values, since a parsed value may
  // already be cut. The line "QQ0ZZZ-1" with the parsed call "QQ0ZZZ" is how a row shows a call
  // that is too long.
  Assign(f.bbs_line, "QQ0ZZZ");
  Assign(f.import_line, "/fbb/mail.in");
  Assign(f.call_lines[0], "QQ0SYS");
  f.import.absolute = f.import.dir_exists = f.import.dir_is_directory = f.import.file_exists = true;
  SetPath(f.import.dir, "/fbb");
  // With has_value true, the board's own values are compared with FBB's settings. Rows that change
  // one side must change the other to match or clear has_value, or a mismatch joins the expected
  // problems.
  for (FbbSetting* s : {&f.fbb_import, &f.fbb_sysop, &f.fbb_callsign}) {
    s->source = FbbSettingSource::kFile;
    s->has_value = true;
  }
  Assign(f.fbb_import.value, "/fbb/mail.in");
  Assign(f.fbb_sysop.value, "QQ0SYS");
  // Carries a route on purpose: the comparison must drop ".FRA.EU" before it matches the board's
  // call, so the good board also covers that step.
  Assign(f.fbb_callsign.value, "QQ0ZZZ.FRA.EU");
  Assign(f.user.name, "fbb");
  f.user.uid = 1000;
  f.user_source = CheckUser::kAs;
  FilterFacts& m = f.filter;
  m.kind = FilterKind::kLink;
  SetPath(m.path, "/fdir/m_filter");
  SetPath(m.program, "/usr/sbin/msgsieve");
  SetPath(m.dir, "/fbb");
  // Which program m_filter runs and which directory it works in are judged apart. A script may
  // start this msgsieve and still point it at another configuration.
  m.is_this_program = m.same_dir = true;
  f.report.found = f.report.same_dir = true;
  SetPath(f.report.file, "/etc/default/msgsieve");
  SetPath(f.report.dir, "/fbb");
  return f;
}

// Records the answer to one access question. An error of 0 means access was granted, so asked with
// 0 must bring no problem. A non-empty blocked path names the directory on the way that stopped
// the search, and the text then reads "no search permission on /srv" instead of the plain error
// text.
void Denied(AccessFact& a, int error, const char* blocked = "") {
  a.asked = true;
  a.answer.error = error;
  std::snprintf(a.answer.blocked_at, sizeof a.answer.blocked_at, "%s", blocked);
}

// One mistake and its full outcome. The change is applied to a fresh good board, and the label is
// printed when the comparison fails, so it should tell the rows apart.
struct Row {
  const char* what;
  std::function<void(CheckFacts&)> change;
  // Complete texts in the order RunChecks reports them. An empty list is a real expectation too:
  // the change must bring no problem at all.
  std::vector<std::string> problems;
};

// Ending shared by the texts about a wrong BBS call. It is a plain character pointer, so the rows
// wrap their first part in std::string; two pointers cannot be added.
constexpr const char* kPutCall = "; fix: put this board's own call on the first value line";
const std::string kNoReport =
    "no recipient is marked REPORT: msgsieve /REPORT drops the held-mail records unreported; "
    "fix: write REPORT on the third line of the sysop's group";
// Expected when no group holds the exact keyword and the board's call has no built-in notice. With
// a call such as QQ0CCC the text is a different one, as its own row shows.
const std::string kNoHeld =
    "no recipient is marked HELDMAIL: held messages bring no notice; fix: write HELDMAIL on the "
    "second line of the sysop's group";
// The quoted sed command replaces whatever run of CRs stands before the LF, even an empty one, by
// a single CR. So "a" LF and "a" CR CR LF both become "a" CR LF, and a line that was right stays
// as it is. The doubled backslashes are for C++; the user sees single ones.
const std::string kEnds =
    " (the values are checked once the line ends are right); fix: sed -i "
    "'s/\\r*$/\\r/' /fbb/MSGSIEVE.CFG";

// Fills recipient group n, counted from 1 as in the problem texts, so group 1 lands in Entries[0].
// n must stay within the five groups the configuration can hold, as nothing here checks it.
void Recipient(CheckFacts& f, int n, const char* call, const char* held, const char* report) {
  NoticeEntry& e = f.config.Entries[n - 1];
  Assign(e.To, call);
  // The parsed call and the raw line get the same text, so the checks for length and blanks see
  // what the user would have written.
  Assign(f.call_lines[n - 1], call);
  Assign(e.HeldKeyword, held);
  Assign(e.ReportKeyword, report);
  // The count grows and never shrinks: on the good board, group 2 raises it from 1 to 2, while
  // rewriting group 1 leaves it at 1. Filling group 3 without group 2 would count an empty group.
  if (f.config.EntryCount < n) f.config.EntryCount = static_cast<std::uint8_t>(n);
  // Worked out afresh over all the groups, because the good board's true would otherwise outlive
  // the keyword that justified it. The match is exact: "HELDMAL" in group 1 and "HELDMAIL" in
  // group 2 give true, "held-mail" alone gives false.
  f.config.WantHeldNotice = false;
  for (int i = 0; i < f.config.EntryCount; ++i) {
    if (Equal(f.config.Entries[i].HeldKeyword, kHeldKeyword)) f.config.WantHeldNotice = true;
  }
}

// The table is built on the first call and then shared by reference. The order of the rows does
// not matter, as they start from their own good board, but the order of the texts within a row
// does.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"a good board", [](CheckFacts&) {}, {}},
      // The FBB directory and the file.
      {"no FBB directory",
       [](CheckFacts& f) { f.dir_exists = f.dir_is_directory = false; },
       {"the FBB directory /fbb does not exist: held messages cannot be logged (run-time error 3); "
        "fix: create it, or set MSGSIEVE_FBB_DIR to the directory that holds MSGSIEVE.CFG"}},
      {"FBB directory a file",
       [](CheckFacts& f) { f.dir_is_directory = false; },
       {"the FBB directory /fbb is no directory: held messages cannot be logged (run-time error "
        "3); fix: create it, or set MSGSIEVE_FBB_DIR to the directory that holds MSGSIEVE.CFG"}},
      {"no configuration, the fix names the example",
       [](CheckFacts& f) { f.config_found = f.config_entry = false; },
       {"no configuration file /fbb/MSGSIEVE.CFG: held messages bring no notice and no alarm, "
        "and /REPORT drops the held-mail log; fix: write one (man 5 msgsieve.cfg), starting "
        "from the example: cp " MSGSIEVE_EXAMPLE_CONFIG " /fbb/MSGSIEVE.CFG"}},
      {"configuration no regular file",
       [](CheckFacts& f) { f.config_found = false; },
       {"the configuration /fbb/MSGSIEVE.CFG is no regular file, so it is not read: held "
        "messages bring no notice and no alarm, and /REPORT drops the held-mail log; fix: write "
        "one (man 5 msgsieve.cfg), starting from the example: cp " MSGSIEVE_EXAMPLE_CONFIG
        " /fbb/MSGSIEVE.CFG"}},
      {"unreadable",
       [](CheckFacts& f) { f.read_error = EACCES; },
       {"cannot read /fbb/MSGSIEVE.CFG: Permission denied; fix: make it readable"}},
      // Item 7: the line ends first, and what only follows from them held back.
      {"LF only holds back the values",
       [](CheckFacts& f) {
         // Clears the good board's six CR LF before counting six LF. If both counts stood, the
         // file would have mixed ends and bring the other text.
         f.line_ends = LineEndCounts{};
         f.line_ends.lf = 6;
         // An empty import path is a problem of its own in a later row. Its absence from this
         // row's list shows that value checks wait until the line ends are right.
         Assign(f.config.ImportPath, "");
         f.config.WantHeldNotice = false;
       },
       {"the lines of /fbb/MSGSIEVE.CFG end in LF alone, so msgsieve reads the whole file as one "
        "line" +
        kEnds}},
      {"mixed",
       [](CheckFacts& f) { f.line_ends.cr = 6; },
       {"the lines of /fbb/MSGSIEVE.CFG end in mixed ways, and every line must end in CR LF: a "
        "lone LF ends no line, and a CR before CR LF makes an empty line of its own" +
        kEnds}},
      {"byte order mark",
       [](CheckFacts& f) {
         // The three bytes of the mark and "# m" after it make six characters, the full length of
         // a call. This differs from FBB's call, yet no mismatch is expected, because the values
         // are not judged while the mark is there.
         f.byte_order_mark = true;
         Assign(f.config.BbsCall, "\xef\xbb\xbf# m");
       },
       {"/fbb/MSGSIEVE.CFG begins with a UTF-8 byte order mark (EF BB BF), which msgsieve reads "
        "as the first characters of the first line: a comment there is a value, and every later "
        "line moves one place (the values are checked once the mark is gone); fix: sed -i "
        "'1s/^\\xEF\\xBB\\xBF//' /fbb/MSGSIEVE.CFG"}},
      // The BBS call.
      {"no BBS call",
       [](CheckFacts& f) {
         // FBB still has its callsign here. An empty call is reported once, as empty, and not a
         // second time as different from FBB's.
         Assign(f.config.BbsCall, "");
         Assign(f.bbs_line, "");
       },
       {"no BBS call: notices and reports would be sent from an empty call; fix: put this "
        "board's call on the first value line"}},
      {"BBS call with an SSID is cut",
       [](CheckFacts& f) { Assign(f.bbs_line, "QQ0ZZZ-1"); },
       {"the BBS call line \"QQ0ZZZ-1\" has more than 6 characters and is cut to \"QQ0ZZZ\"; fix: "
        "give the board's call alone, at most 6 characters"}},
      // Item 9: a trailing blank is a blank, not a seventh character.
      {"BBS call with a trailing blank",
       [](CheckFacts& f) { Assign(f.bbs_line, "QQ0ZZZ "); },
       {"the BBS call line \"QQ0ZZZ \" has blanks before or after the call, and is cut to "
        "\"QQ0ZZZ\"; fix: give the board's call alone, without blanks"}},
      {"owner's call",
       [](CheckFacts& f) {
         Assign(f.config.BbsCall, "QQ0AAA");
         // FBB's callsign follows the change, so the two agree and the owner's call is the sole
         // problem left to report.
         Assign(f.fbb_callsign.value, "QQ0AAA");
       },
       {std::string("the BBS call is QQ0AAA, the owner's call built into msgsieve: every summary "
                    "carries the detail block, and MSGSIEVE.RPT and RLINES.TXT grow without "
                    "limit") +
        kPutCall}},
      // Item 4: the example's call, a call with a built-in notice, FBB's own.
      {"the example's call",
       [](CheckFacts& f) {
         Assign(f.config.BbsCall, "QQ1BBB");
         // Without a value from FBB there is nothing to compare with, which keeps the mismatch
         // text out of this row.
         f.fbb_callsign.has_value = false;
       },
       {std::string("the BBS call is QQ1BBB, the call of the example configuration: notices and "
                    "reports are signed with it") +
        kPutCall}},
      {"a call with a built-in notice",
       [](CheckFacts& f) {
         // The good board's HELDMAIL recipient is still in place, so this call is reported even
         // while the built-in notice is not in effect.
         Assign(f.config.BbsCall, "QQ0BBB");
         f.fbb_callsign.has_value = false;
       },
       {std::string("the BBS call is QQ0BBB, a call built into msgsieve: without a HELDMAIL "
                    "recipient every held message brings a notice to QQ0AAA, the owner's call") +
        kPutCall}},
      {"not FBB's call",
       [](CheckFacts& f) { Assign(f.fbb_callsign.value, "qq0xyz.fra.eu"); },
       {"the BBS call \"QQ0ZZZ\" is not FBB's call \"QQ0XYZ\" (its callsign setting without the "
        "route): notices and reports come from a call that is not the board's; fix: put "
        "\"QQ0XYZ\" on the first value line"}},
      // The import path.
      {"no import path",
       [](CheckFacts& f) { Assign(f.config.ImportPath, ""); },
       {"no import path: hold notices and reports are not written to FBB's import file; fix: put "
        "the path that fbbgetconf import prints on the second value line"}},
      {"import path cut at 50",
       [](CheckFacts& f) {
         // The prefix "/fbb/" has 5 characters, so 50 more make 55. The first 50 are the prefix
         // and 45 of the x, which is the cut path in the expected text.
         Assign(f.import_line, "/fbb/" + std::string(50, 'x'));
         Assign(f.config.ImportPath, f.import_line.View().substr(0, 50));
         // FBB's setting is given the cut path, so that the length is reported and not also a
         // difference between the two paths.
         Assign(f.fbb_import.value, f.config.ImportPath);
       },
       {"the import path \"/fbb/" + std::string(50, 'x') +
        "\" has 55 characters and is cut to "
        "its first 50, \"/fbb/" +
        std::string(45, 'x') +
        "\"; fix: give FBB an import file whose "
        "path has at most 50 characters (the import key of fbb.conf) and put that path here"}},
      {"wildcards",
       [](CheckFacts& f) {
         Assign(f.config.ImportPath, "/fbb/mail.*");
         // Changed along with the board's path; otherwise the row would also report that FBB
         // imports from another file.
         Assign(f.fbb_import.value, "/fbb/mail.*");
       },
       {"the import path \"/fbb/mail.*\" holds * or ?, which msgsieve takes for wildcards when it "
        "looks for the file; fix: give the import file's plain path"}},
      {"relative",
       [](CheckFacts& f) {
         Assign(f.config.ImportPath, "mail.in");
         f.import.absolute = false;
         // FBB's full path can never equal a relative one, so its setting is taken away to leave
         // the relative path as the one problem.
         f.fbb_import.has_value = false;
       },
       {"the import path \"mail.in\" is relative: it is taken from the directory FBB runs the "
        "filter in, where FBB does not import from; fix: give the full path that fbbgetconf "
        "import prints"}},
      {"directory missing where FBB imports",
       [](CheckFacts& f) { f.import.dir_exists = f.import.dir_is_directory = false; },
       {"the import file's directory /fbb does not exist: held messages end in run-time error 3; "
        "fix: correct the import path, or create the directory"}},
      // Item 9: no "create the directory" where FBB does not import from.
      {"directory missing where FBB does not import",
       [](CheckFacts& f) {
         f.import.dir_exists = f.import.dir_is_directory = false;
         // The same missing directory as in the row above, now with FBB importing elsewhere. Two
         // problems follow, and the first offers just the corrected path, since a new /fbb would
         // still hold a file that FBB does not read.
         Assign(f.fbb_import.value, "/var/ax25/fbb/mail/mail.in");
       },
       {"the import file's directory /fbb does not exist: held messages end in run-time error 3; "
        "fix: correct the import path",
        "the import path \"/fbb/mail.in\" is not FBB's import setting "
        "\"/var/ax25/fbb/mail/mail.in\", "
        "so FBB never reads the notices; fix: put \"/var/ax25/fbb/mail/mail.in\" on the second "
        "value line"}},
      {"names a directory",
       [](CheckFacts& f) { f.import.file_is_directory = true; },
       {"the import path \"/fbb/mail.in\" names a directory; fix: give the path of FBB's import "
        "file, normally mail.in"}},
      {"another letter case beside it",
       [](CheckFacts& f) {
         // The directory stays present and just the exact name is absent. The other spelling is
         // given as a bare file name, and the text takes "mail.in" from the end of the import
         // path.
         f.import.file_exists = false;
         f.import.has_other_case = true;
         SetPath(f.import.other_case, "MAIL.IN");
       },
       {"the import file /fbb/mail.in does not exist, but MAIL.IN does beside it: msgsieve would "
        "create mail.in there, which FBB never reads; fix: spell the file name as MAIL.IN"}},
      // Item 2: near misses of the alarm modes.
      {"alarm in lower case",
       [](CheckFacts& f) { Assign(f.config.AlarmMode, "beep"); },
       {"the alarm \"beep\" is none of BEEP, CW and OFF (upper case, no blanks), so it is silent; "
        "fix: write BEEP, or OFF for none"}},
      {"alarm two edits off",
       [](CheckFacts& f) { Assign(f.config.AlarmMode, "BEEEP"); },
       {"the alarm \"BEEEP\" is none of BEEP, CW and OFF (upper case, no blanks), so it is silent; "
        "fix: write BEEP, or OFF for none"}},
      {"alarm ON",
       [](CheckFacts& f) { Assign(f.config.AlarmMode, "ON"); },
       {"the alarm \"ON\" is none of BEEP, CW and OFF (upper case, no blanks), so it is silent; "
        "fix: write OFF"}},
      {"alarm far from every mode",
       [](CheckFacts& f) { Assign(f.config.AlarmMode, "SILENT"); },
       {}},
      // Recipients.
      {"recipient call too long",
       [](CheckFacts& f) { Recipient(f, 1, "QQ0SYS-15", "HELDMAIL", "REPORT"); },
       {"recipient 1's call \"QQ0SYS-15\" has more than 6 characters: FBB discards messages to "
        "it; fix: give the call alone, at most 6 characters"}},
      {"recipient call with a blank",
       [](CheckFacts& f) { Recipient(f, 1, "QQ0SYS ", "HELDMAIL", "REPORT"); },
       {"recipient 1's call line \"QQ0SYS \" has blanks before or after the call: they go into "
        "the address of its messages; fix: give the call alone, without blanks"}},
      {"no call but asks",
       [](CheckFacts& f) { Recipient(f, 2, "", "HELDMAIL", "none"); },
       {"recipient 2 has no call, but asks for notices or reports: FBB discards them; fix: put "
        "the recipient's call on the group's first line"}},
      {"comment inside a group",
       [](CheckFacts& f) { Recipient(f, 1, "QQ0SYS", "# notices", "HELDMAIL"); },
       {"recipient 1's notice keyword line \"# notices\" is a comment inside a group: it is taken "
        "as the keyword, and every later line moves one place; fix: put comments before a "
        "group's call only",
        kNoHeld, kNoReport}},
      // Item 2: the issue's own board, a typo beside a right group.
      {"keyword typos beside a good group",
       [](CheckFacts& f) {
         // Both keywords of group 1 are near misses and get a text each. Group 2 supplies
         // HELDMAIL, so kNoHeld stays away, while its "none" is far enough from REPORT to pass
         // without a text. No group has REPORT, hence kNoReport at the end.
         Recipient(f, 1, "QQ0SYS", "HELDMAL", "REPROT");
         Recipient(f, 2, "QQ0SYS", "HELDMAIL", "none");
       },
       {"recipient 1's notice keyword \"HELDMAL\" is not HELDMAIL (upper case, no blanks), so it "
        "asks for nothing; fix: write HELDMAIL",
        "recipient 1's report keyword \"REPROT\" is not REPORT (upper case, no blanks), so it asks "
        "for nothing; fix: write REPORT",
        kNoReport}},
      {"keywords with case, blanks and punctuation",
       [](CheckFacts& f) { Recipient(f, 1, "QQ0SYS", "held-mail", "Report "); },
       {"recipient 1's notice keyword \"held-mail\" is not HELDMAIL (upper case, no blanks), so it "
        "asks for nothing; fix: write HELDMAIL",
        "recipient 1's report keyword \"Report \" is not REPORT (upper case, no blanks), so it "
        "asks for nothing; fix: write REPORT",
        kNoHeld, kNoReport}},
      {"no HELDMAIL on a board with the default notice",
       [](CheckFacts& f) {
         // "none" leaves no HELDMAIL on the board, and keeping REPORT holds back kNoReport. With
         // the call QQ0CCC the missing notice is then worded as the one built-in notice, in place
         // of kNoHeld.
         Recipient(f, 1, "QQ0SYS", "none", "REPORT");
         Assign(f.config.BbsCall, "QQ0CCC");
         f.fbb_callsign.has_value = false;
       },
       {std::string("the BBS call is QQ0CCC, a call built into msgsieve: without a HELDMAIL "
                    "recipient every held message brings a notice to QQ0AAA, the owner's call") +
            kPutCall,
        "no recipient is marked HELDMAIL: held messages bring only the one notice to QQ0AAA, the "
        "owner's call built into msgsieve; fix: write HELDMAIL on the second line of the sysop's "
        "group"}},
      // Item 9: the dropped sixth group is named.
      {"a sixth group",
       [](CheckFacts& f) {
         // The entry count stays at 1, so the problem must come from this flag and not from
         // counting groups. The line beside it is the first one dropped and is quoted in the text.
         f.ignored_lines = true;
         Assign(f.first_ignored, "QQ6XXX");
       },
       {"lines after the fifth recipient group are ignored, from \"QQ6XXX\" on: at most five "
        "groups are read; fix: keep five groups at most"}},
      // Item 4: recipients FBB does not know.
      {"a typo in the sysop's call",
       [](CheckFacts& f) { Recipient(f, 1, "QQ0SSY", "HELDMAIL", "REPORT"); },
       {"recipient 1's call \"QQ0SSY\" is not FBB's sysop \"QQ0SYS\" (FBB's users were not read): "
        "FBB stores its notices and reports for a call nobody reads; fix: give the sysop's call "
        "or a user's"}},
      {"the alias SYSOP, FBB's users read",
       [](CheckFacts& f) {
         Recipient(f, 1, "SYSOP", "HELDMAIL", "REPORT");
         // Once the users are read, the text says "nor a user FBB knows" and names the file they
         // came from. In the row above they were not read, and the text says so instead.
         f.users.read = true;
         SetPath(f.users.file, "/var/ax25/fbb/inf.sys");
       },
       {"recipient 1's call \"SYSOP\" is not FBB's sysop \"QQ0SYS\" nor a user FBB knows "
        "(/var/ax25/fbb/inf.sys): FBB stores its notices and reports for a call nobody reads; "
        "fix: give the sysop's call or a user's"}},
      {"a user FBB knows",
       [](CheckFacts& f) {
         Recipient(f, 1, "QQ1XYZ", "HELDMAIL", "REPORT");
         // The known flags run parallel to the recipients, so index 0 belongs to recipient 1. A
         // call that is not the sysop's is accepted when its flag is set.
         f.users.read = f.users.known[0] = true;
       },
       {}},
      {"nothing to compare with",
       [](CheckFacts& f) {
         Recipient(f, 1, "QQ0SSY", "HELDMAIL", "REPORT");
         // The users are not read either, so the call cannot be judged. Silence is expected here,
         // not a guess that the call is wrong.
         f.fbb_sysop.has_value = false;
       },
       {}},
      // Access, as FBB's user; item 5: the import file is read and written.
      {"access denied everywhere",
       [](CheckFacts& f) {
         Denied(f.dir_access, EACCES);
         Denied(f.config_access, EACCES);
         // The good board sets no path for the held-mail log, and the expected text quotes one.
         SetPath(f.held_log, "/fbb/HELDLOG.REP");
         Denied(f.log_access, EACCES);
         Denied(f.import_access, EACCES);
         // This question is asked and answered with 0, so five answers bring four problems.
         Denied(f.import_dir_access, 0, "");
       },
       {"the user fbb may not create files in the FBB directory /fbb (Permission denied): a held "
        "message ends in run-time error 5; fix: let fbb write there (chown or chmod), or run FBB "
        "and the report as a user that may",
        "the user fbb may not read the configuration /fbb/MSGSIEVE.CFG (Permission denied): every "
        "filter run ends in run-time error 5; fix: let fbb write there (chown or chmod), or run "
        "FBB and the report as a user that may",
        "the user fbb may not read and write the held-mail log /fbb/HELDLOG.REP (Permission "
        "denied): a held message or the report run ends in run-time error 5; fix: let fbb write "
        "there (chown or chmod), or run FBB and the report as a user that may",
        "the user fbb may not read and write the import file /fbb/mail.in (Permission denied): a "
        "held message ends in run-time error 5; fix: let fbb write there (chown or chmod), or run "
        "FBB and the report as a user that may"}},
      {"no search on the way",
       [](CheckFacts& f) { Denied(f.import_dir_access, EACCES, "/srv"); },
       {"the user fbb may not create files in /fbb (no search permission on /srv): msgsieve "
        "creates the import file and FBB's import lock there; fix: let fbb write there (chown or "
        "chmod), or run FBB and the report as a user that may"}},
      // Item 3: m_filter.
      {"m_filter missing",
       [](CheckFacts& f) { f.filter.kind = FilterKind::kMissing; },
       {"there is no /fdir/m_filter: FBB runs no filter, and once the shell answers 127 it calls "
        "none until it is restarted; fix: ln -s /usr/sbin/msgsieve /fdir/m_filter, then restart "
        "xfbbd"}},
      {"m_filter not executable",
       [](CheckFacts& f) {
         f.filter.kind = FilterKind::kScript;
         // The exec line is there and the program still counts as this one, so the refused access
         // is the single problem. The shell's 126 in the text stands for a command found but not
         // runnable, against 127 for one not found.
         f.filter.script_has_exec = true;
         Denied(f.filter.run, EACCES);
       },
       {"the user fbb may not read and run /fdir/m_filter (Permission denied): FBB stores every "
        "message unfiltered (the shell answers 126); fix: chmod 755 /fdir/m_filter, then restart "
        "xfbbd"}},
      {"m_filter a link to another program",
       [](CheckFacts& f) {
         f.filter.is_this_program = false;
         SetPath(f.filter.program, "/usr/local/sbin/msgsieve");
       },
       {"/fdir/m_filter is a link to /usr/local/sbin/msgsieve, not this msgsieve: FBB's filter "
        "runs are not the ones checked here; fix: make it a link to this msgsieve or a script "
        "that execs it, then restart xfbbd"}},
      {"m_filter a script without exec",
       [](CheckFacts& f) {
         f.filter.kind = FilterKind::kScript;
         // script_has_exec is left at its default, which is what selects the "no exec line" text.
         // The row before the next shows the same script kind with the flag set.
         f.filter.is_this_program = false;
       },
       {"/fdir/m_filter is a script with no exec line, so it does not run msgsieve: FBB's filter "
        "runs are not the ones checked here; fix: make it a link to this msgsieve or a script "
        "that execs it, then restart xfbbd"}},
      // Item 8 with item 3: the filter runs' directory.
      {"m_filter script sets another directory",
       [](CheckFacts& f) {
         f.filter.kind = FilterKind::kScript;
         f.filter.script_has_exec = f.filter.sets_dir = true;
         // The script still runs this msgsieve, so the directory alone is at fault. sets_dir makes
         // the text blame the script's own setting of MSGSIEVE_FBB_DIR.
         f.filter.same_dir = false;
         SetPath(f.filter.dir, "/srv/fbb");
       },
       {"/fdir/m_filter sets MSGSIEVE_FBB_DIR to /srv/fbb, not the directory checked here, /fbb: "
        "the filter runs read another configuration; fix: check that directory "
        "(MSGSIEVE_FBB_DIR=/srv/fbb msgsieve --check), or make the script set "
        "MSGSIEVE_FBB_DIR=/fbb, then restart xfbbd"}},
      {"report run elsewhere",
       [](CheckFacts& f) {
         // The defaults file is found but sets no directory, so the text calls the path the
         // built-in one. The filter's directory still agrees, which limits the problem to the
         // report run.
         f.report.same_dir = false;
         SetPath(f.report.dir, "/var/lib/ax25/fbb");
       },
       {"the report run's FBB directory /var/lib/ax25/fbb (the built-in one, as "
        "/etc/default/msgsieve sets no MSGSIEVE_FBB_DIR) is not the directory checked here, "
        "/fbb: /REPORT reads another held-mail log than the filter runs write; fix: set "
        "MSGSIEVE_FBB_DIR=/fbb in /etc/default/msgsieve"}},
  };
  return rows;
}

TEST(CheckRulesTest, EveryMistakeWithItsText) {
  // Shared by all the rows and never cleared here, so the test also depends on RunChecks starting
  // its list anew on each call.
  static Problems problems;
  for (const Row& row : Rows()) {
    static CheckFacts facts;
    // Assigning the whole struct wipes out the previous row's change. Without it the faults would
    // pile up from row to row.
    facts = GoodBoard();
    row.change(facts);
    RunChecks(facts, problems);
    std::vector<std::string> got;
    // Copied into strings so that the vectors compare by text. A problem too many, one too few or
    // two in the wrong order fails the row, and the loop goes on to the next.
    for (int i = 0; i < problems.count; ++i) got.emplace_back(ProblemAt(problems, i));
    EXPECT_EQ(got, row.problems) << row.what;
  }
}

// A new check needs the number here raised as well. The loop catches a table entry without a
// function: an array with fewer initialisers than elements compiles and holds null pointers at its
// end.
TEST(CheckRulesTest, EveryCheckIsInTheTable) {
  EXPECT_EQ(kCheckCount, 10u);
  for (std::size_t i = 0; i < kCheckCount; ++i) EXPECT_NE(kCheckTable[i].check, nullptr);
}

// The result is in upper case and ends before the first dot, so "qq0zzz.fra.eu" gives "QQ0ZZZ".
// The row "not FBB's call" depends on both steps when it quotes "QQ0XYZ".
TEST(CheckRulesTest, CallOnlyDropsTheRoute) {
  EXPECT_EQ(CallOnly("qq0zzz.fra.eu").View(), "QQ0ZZZ");
  EXPECT_EQ(CallOnly("QQ0ZZZ").View(), "QQ0ZZZ");
}

}  // namespace
}  // namespace msgsieve
