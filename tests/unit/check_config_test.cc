// --check on scratch boards: the configuration and the board's files in,
// the problem lines out; each board checked by root and, when the tests run
// as root, once more by an unprivileged user (nobody) who owns it.
#include "check/check_config.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/fbb_host.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// Serves as user and as group number. The expected problem lines call this user "nobody", so the
// system must know 65534 by that name.
constexpr uid_t kNobody = 65534;

// The path of the running test program, which stands in the boards' filters where msgsieve would.
// readlink adds no terminating zero, so the length comes from its result; a failure gives an empty
// string.
std::string Self() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return std::string(path, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// A board: the FBB directory, FBB's fbb.conf, filter directory, data
// directory with inf.sys, import file and the report run's settings.
struct Board {
  std::string root, fbb, fdir, data, import;
};

// Overwrites the first bytes in place, so the record stays 380 bytes long with zeros after the
// call. Records joined end to end therefore start at 0, 380 and so on.
std::string UserRecord(const std::string& call) {
  std::string rec(380, '\0');
  rec.replace(0, call.size(), call);
  return rec;
}

// Builds a board without m_filter, which Link or Script adds. The environment variables set here
// are how the check finds the board, and they hold for the whole process: the board made last is
// the one checked. The root directory must exist already.
Board MakeBoard(const std::string& root) {
  Board b{root, root + "/fbb", root + "/filter", root + "/data", root + "/mail.in"};
  for (const std::string& d : {b.fbb, b.fdir, b.data}) ::mkdir(d.c_str(), 0755);
  // The last three lines are recipient 1, beginning with its call. That call is also the sysop in
  // fbb.conf, so this configuration gives no problem line.
  WriteFile(b.fbb + "/MSGSIEVE.CFG",
            CrLf({"# board", "QQ0ZZZ", b.import, "OFF", "QQ0SYS", "HELDMAIL", "REPORT"}));
  WriteFile(root + "/fbb.conf", "callsign = QQ0ZZZ.FRA.EU\nsysop = QQ0SYS\nimport = " + b.import +
                                    "\nfdir = " + b.fdir + "\ndata = " + b.data + "\n");
  // QQ1XYZ is known only through this file, which lets a row test a recipient who is a user but
  // not the sysop.
  WriteFile(b.data + "/inf.sys", UserRecord("QQ0SYS") + UserRecord("QQ1XYZ"));
  WriteFile(b.import, "");
  // Names the same FBB directory as the environment below, so the report run and the filter runs
  // agree until a row changes it.
  WriteFile(root + "/msgsieve.default", "MSGSIEVE_FBB_DIR=" + b.fbb + "\nMSGSIEVE_USER=\n");
  ::setenv("MSGSIEVE_FBB_DIR", b.fbb.c_str(), 1);
  ::setenv("MSGSIEVE_FBB_CONF", (root + "/fbb.conf").c_str(), 1);
  ::setenv("MSGSIEVE_DEFAULTS", (root + "/msgsieve.default").c_str(), 1);
  return b;
}

// ExpectRow has already put a script under this name, and symlink fails on a name that exists, so
// the old entry goes first.
void Link(const Board& b) {
  const std::string path = b.fdir + "/m_filter";
  ::unlink(path.c_str());
  ::symlink(Self().c_str(), path.c_str());
}

// dir is what the script sets as MSGSIEVE_FBB_DIR and need not be the board's own directory. The
// old entry is removed first, so that nothing is written through a link to the test program. The
// explicit chmod gives exactly the wanted mode, whatever the umask is.
void Script(const Board& b, const std::string& dir, mode_t mode) {
  const std::string path = b.fdir + "/m_filter";
  ::unlink(path.c_str());
  WriteFile(path, "#!/bin/sh\nMSGSIEVE_FBB_DIR=" + dir + "\nexport MSGSIEVE_FBB_DIR\nexec " +
                      Self() + " \"$@\"\n");
  ::chmod(path.c_str(), mode);
}

// Runs --check and gives its problem lines; "@USER@" stands for the user.
std::vector<std::string> ProblemLines(const std::string& out_path, std::string* all = nullptr) {
  // The report goes to a file, which is read back only after Close has succeeded. When all is
  // given, it receives the complete text, including the lines that are not problems.
  auto rs = testing::NewRunState();
  Bind(rs->io.ReportOut, out_path);
  EXPECT_EQ(Create(rs->io.ReportOut), kIoOk);
  PlainOut out{rs->io.ReportOut, CheckSite::kConsoleWrite};
  CheckConfiguration(nullptr, rs->io, out);
  EXPECT_EQ(Close(rs->io.ReportOut), kIoOk);
  const std::string text = ReadFile(out_path);
  if (all != nullptr) *all = text;
  std::vector<std::string> problems;
  std::size_t at = 0;
  while (at < text.size()) {
    // Without a last LF, find gives npos: substr then takes the rest, and at moves to the end of
    // the text, which ends the loop.
    const std::size_t lf = text.find('\n', at);
    const std::string line = text.substr(at, lf - at);
    // Only a line that begins with the nine characters "problem: " counts, and they are dropped.
    if (line.rfind("problem: ", 0) == 0) problems.push_back(line.substr(9));
    at = lf == std::string::npos ? text.size() : lf + 1;
  }
  return problems;
}

// One departure from a sound board and the problem lines it must cause. The whole lists are
// compared, so an extra line or another order fails too.
struct BoardRow {
  const char* what;
  std::function<void(const Board&)> change;
  std::vector<std::string> problems;  // @USER@: the user judged, @ROOT@: the scratch root
  // False for the import file of mode 0200, which root can read all the same. The script of mode
  // 0644 keeps true, since even root cannot run a file without an execute bit.
  bool root_sees_them = true;         // root may do what the problems deny
};

// Built once, on the first call, and shared by both tests, so a row's change may touch only the
// board it is given.
const std::vector<BoardRow>& BoardRows() {
  static const std::vector<BoardRow> rows = {
      // A link sets no directory: the filter runs use the built-in one.
      {"m_filter a link to msgsieve",
       [](const Board& b) { Link(b); },
       {"@ROOT@/filter/m_filter sets no MSGSIEVE_FBB_DIR, so it uses @BUILTIN@, not the "
        "directory checked here, @ROOT@/fbb: the filter runs read another configuration; fix: "
        "check that directory (MSGSIEVE_FBB_DIR=@BUILTIN@ msgsieve --check), or make m_filter a "
        "script that sets MSGSIEVE_FBB_DIR=@ROOT@/fbb, then restart xfbbd"}},
      {"m_filter a script that execs it in this directory",
       [](const Board& b) { Script(b, b.fbb, 0755); },
       {}},
      {"m_filter a script that may not be run",
       [](const Board& b) { Script(b, b.fbb, 0644); },
       {"the user @USER@ may not read and run @ROOT@/filter/m_filter (Permission denied): FBB "
        "stores every message unfiltered (the shell answers 126); fix: chmod 755 "
        "@ROOT@/filter/m_filter, then restart xfbbd"}},
      {"m_filter a script for another directory",
       [](const Board& b) { Script(b, b.root, 0755); },
       {"@ROOT@/filter/m_filter sets MSGSIEVE_FBB_DIR to @ROOT@, not the directory checked here, "
        "@ROOT@/fbb: the filter runs read another configuration; fix: check that directory "
        "(MSGSIEVE_FBB_DIR=@ROOT@ msgsieve --check), or make the script set "
        "MSGSIEVE_FBB_DIR=@ROOT@/fbb, then restart xfbbd"}},
      {"no m_filter",
       [](const Board& b) { ::unlink((b.fdir + "/m_filter").c_str()); },
       {"there is no @ROOT@/filter/m_filter: FBB runs no filter, and once the shell answers 127 "
        "it calls none until it is restarted; fix: ln -s @SELF@ @ROOT@/filter/m_filter, then "
        "restart xfbbd"}},
      {"a recipient FBB does not know",
       [](const Board& b) {
         // The last two letters of the sysop's call are exchanged, so it matches neither fbb.conf
         // nor a record in inf.sys.
         WriteFile(b.fbb + "/MSGSIEVE.CFG",
                   CrLf({"QQ0ZZZ", b.import, "OFF", "QQ0SSY", "HELDMAIL", "REPORT"}));
       },
       {"recipient 1's call \"QQ0SSY\" is not FBB's sysop \"QQ0SYS\" nor a user FBB knows "
        "(@ROOT@/data/inf.sys): FBB stores its notices and reports for a call nobody reads; fix: "
        "give the sysop's call or a user's"}},
      {"a recipient among FBB's users",
       [](const Board& b) {
         // The second recipient is the second record of inf.sys, so no problem is expected.
         WriteFile(b.fbb + "/MSGSIEVE.CFG", CrLf({"QQ0ZZZ", b.import, "OFF", "QQ0SYS", "HELDMAIL",
                                                  "REPORT", "QQ1XYZ", "none", "REPORT"}));
       },
       {}},
      {"LF line ends hold the rest back",
       [](const Board& b) {
         // The file also lacks recipients, yet only the line ends are reported, as the values wait
         // until the lines can be told apart.
         WriteFile(b.fbb + "/MSGSIEVE.CFG", "QQ0ZZZ\n" + b.import + "\nOFF\n");
       },
       {"the lines of @ROOT@/fbb/MSGSIEVE.CFG end in LF alone, so msgsieve reads the whole file "
        "as one line (the values are checked once the line ends are right); fix: sed -i "
        "'s/\\r*$/\\r/' @ROOT@/fbb/MSGSIEVE.CFG"}},
      {"a write-only import file",
       [](const Board& b) { ::chmod(b.import.c_str(), 0200); },
       {"the user @USER@ may not read and write the import file @ROOT@/mail.in (Permission "
        "denied): a held message ends in run-time error 5; fix: let @USER@ write there (chown or "
        "chmod), or run FBB and the report as a user that may"},
       false},
      {"a report run elsewhere",
       [](const Board& b) { WriteFile(b.root + "/msgsieve.default", "MSGSIEVE_FBB_DIR=/srv/x\n"); },
       {"the report run's FBB directory /srv/x (MSGSIEVE_FBB_DIR of @ROOT@/msgsieve.default) is "
        "not the directory checked here, @ROOT@/fbb: /REPORT reads another held-mail log than "
        "the filter runs write; fix: set MSGSIEVE_FBB_DIR=@ROOT@/fbb in @ROOT@/msgsieve.default"}},
  };
  return rows;
}

// Empty when the user database has no entry for the effective user.
std::string UserName() {
  const passwd* pw = ::getpwuid(::geteuid());
  return pw != nullptr ? pw->pw_name : "";
}

// Checks the row's board as root (or as the user running the tests), or in
// a child that has become nobody, on a board that nobody owns.
void ExpectRow(const BoardRow& row, bool as_nobody) {
  testing::ScratchDir scratch;
  const Board b = MakeBoard(scratch.path());
  // The sound script comes before the row's change, so that a row about m_filter can replace or
  // remove it and the others start without a filter problem.
  Script(b, b.fbb, 0755);
  row.change(b);
  // True only if the check itself will run with root's rights; rows that root does not see then
  // expect no problem lines at all.
  const bool root = ::geteuid() == 0 && !as_nobody;
  std::vector<std::string> expected;
  if (!root || row.root_sees_them) {
    // A copy, because the tokens are replaced in it while the table is used again by the other
    // test.
    for (std::string p : row.problems) {
      for (auto [token, value] :
           {std::pair{std::string("@USER@"), as_nobody ? std::string("nobody") : UserName()},
            {"@ROOT@", b.root},
            {"@SELF@", Self()},
            {"@BUILTIN@", BuiltInFbbDirectory()}}) {
        // Replaces each occurrence, searching from the start every time, so it ends only because
        // no value contains its own token. With the root /tmp/x, "@ROOT@/mail.in" becomes
        // "/tmp/x/mail.in".
        for (std::size_t at; (at = p.find(token)) != std::string::npos;) {
          p.replace(at, token.size(), value);
        }
      }
      expected.push_back(p);
    }
  }
  if (!as_nobody) {
    EXPECT_EQ(ProblemLines(b.root + "/out"), expected) << row.what << " (" << UserName() << ")";
    return;
  }
  ::chown(b.root.c_str(), kNobody, kNobody);
  // lchown changes a link itself. Following m_filter where it is a link would hand the test
  // program to nobody.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(b.root)) {
    ::lchown(entry.path().c_str(), kNobody, kNobody);
  }
  // Giving up root cannot be undone, so a child does it and the parent keeps the rights to clean
  // up. The child leaves through _exit, which runs no destructors and so does not remove the
  // scratch directory the parent still needs.
  const pid_t child = ::fork();
  if (child == 0) {
    const gid_t none[] = {kNobody};
    // The groups go first: after setuid the process no longer has the right to change them. Status
    // 2 means that the change of user failed, 1 that the problem lines differed.
    if (::setgroups(1, none) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    ::_exit(ProblemLines(b.root + "/out") == expected ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child can pass back only its status, so the message shows the report it left in the
  // scratch directory.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << row.what << " (nobody); saw:\n"
                                                             << ReadFile(b.root + "/out");
}

TEST(CheckConfigTest, BoardsAsTheCaller) {
  for (const BoardRow& row : BoardRows()) ExpectRow(row, false);
}

// Only root can give the boards away and become another user.
TEST(CheckConfigTest, BoardsAsAnUnprivilegedUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become nobody";
  for (const BoardRow& row : BoardRows()) ExpectRow(row, true);
}

// Root without --as judges as the owner of the FBB directory, and says how
// to find xfbbd's user.
TEST(CheckConfigTest, RootJudgesAsTheDirectoryOwner) {
  // Root is needed to give the FBB directory to nobody. Only that directory changes hands; the
  // files in it and the rest of the board stay root's.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  testing::ScratchDir scratch;
  const Board b = MakeBoard(scratch.path());
  Script(b, b.fbb, 0755);
  ::chown(b.fbb.c_str(), kNobody, kNobody);
  ::chmod(b.import.c_str(), 0600);  // root's: nobody may not write it
  std::string all;
  const std::vector<std::string> problems = ProblemLines(b.root + "/out", &all);
  // The leading line feed ties the match to the start of a line, and the note has to follow the
  // user line directly.
  EXPECT_NE(all.find("\nuser: nobody (the owner of the FBB directory, as root gave no --as)\n"
                     "note: FBB's filter runs as the user xfbbd runs as: ps -o user= -C xfbbd "
                     "prints it; give it with --check --as USER\n"),
            std::string::npos)
      << all;
  // Stops the test here if the list is empty, because problems[0] is read next.
  ASSERT_FALSE(problems.empty()) << all;
  // Compares only the beginning of the line, so the rest of its wording is left open.
  EXPECT_EQ(problems[0].rfind("the user nobody may not create files in the FBB directory", 0), 0u)
      << problems[0];
}

}  // namespace
}  // namespace msgsieve
