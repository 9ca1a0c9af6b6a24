#include "base/io_error.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <utility>

#include "test_support.h"

namespace msgsieve {
namespace {

using testing::ScratchDir;

struct FormatCase {
  int code;
  CheckSite site;
  const char* line;
};

TEST(IoErrorTest, ReportLineFormat) {
  const FormatCase cases[] = {
      {2, CheckSite::kMessageOpen, "Runtime error 002 at 0003:0101.\r\n"},
      {5, CheckSite::kConfigClose, "Runtime error 005 at 0002:0103.\r\n"},
      {32, CheckSite::kReportImportLock, "Runtime error 032 at 0004:0414.\r\n"},
      {101, CheckSite::kNoticeWrite, "Runtime error 101 at 0004:0302.\r\n"},
      {200, CheckSite::kGarbagePercent, "Runtime error 200 at 0003:0601.\r\n"},
      {7, static_cast<CheckSite>(0x00AB'CDEF), "Runtime error 007 at 00AB:CDEF.\r\n"},
  };
  for (const FormatCase& c : cases) {
    char out[48];
    int n = FormatRunTimeError(c.code, c.site, out);
    EXPECT_EQ(std::string(out, n > 0 ? n : 0), c.line);
  }
}

// Runs step in a child whose standard output goes to a file; gives that file.
template <class Step>
std::string ExpectExitWithOutput(const ScratchDir& dir, Step step, int code) {
  const std::string out = dir.File("stdout.txt");
  EXPECT_EXIT(
      {
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::close(fd);
        step();
      },
      ::testing::ExitedWithCode(code), "");
  return testing::ReadFile(out);
}

TEST(IoErrorDeathTest, CheckEndsTheRunWithTheCode) {
  ScratchDir dir;
  EXPECT_EQ(ExpectExitWithOutput(
                dir, [] { RunTimeError(2, CheckSite::kMessageOpen); }, 2),
            "Runtime error 002 at 0003:0101.\r\n");
  EXPECT_EQ(ExpectExitWithOutput(
                dir,
                [] {
                  EndRunOnError(kIoOk, CheckSite::kConfigOpen);  // no failure: goes on
                  EndRunOnError(kAccessDenied, CheckSite::kHeldLogOpen);
                  ::_exit(99);
                },
                5),
            "Runtime error 005 at 0004:0201.\r\n");
}

// Runs step in a child whose standard output and standard error go to
// files; gives both.
template <class Step>
std::pair<std::string, std::string> ExpectExitWithOutputs(const ScratchDir& dir, Step step,
                                                          int code) {
  const std::string out = dir.File("stdout.txt"), err = dir.File("stderr.txt");
  EXPECT_EXIT(
      {
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::close(fd);
        fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        ::close(fd);
        step();
      },
      ::testing::ExitedWithCode(code), "");
  return {testing::ReadFile(out), testing::ReadFile(err)};
}

// The report line stays as it is on the standard output; the diagnostic
// line follows on the standard error, naming the operation, the file and
// the system's reason. Once the hold stands, the exit code is 3 and both
// lines are the same.
TEST(IoErrorDeathTest, DiagnosticLineFollowsTheReportAndTheHoldStands) {
  ScratchDir dir;
  const std::string log = dir.File("HELDLOG.REP");
  auto fail_append = [log] {
    NoteFailure(ErrnoToCode(ENOSPC, log.c_str()), IoVerb::kAppend, log.c_str());
    RunTimeError(kDiskFull, CheckSite::kHeldLogWrite);
  };
  const std::string want_err =
      "msgsieve: cannot append to " + log + ": No space left on device (run-time error 101)\n";
  auto [out, err] = ExpectExitWithOutputs(dir, fail_append, 101);
  EXPECT_EQ(out, "Runtime error 101 at 0004:0202.\r\n");
  EXPECT_EQ(err, want_err);
  std::tie(out, err) = ExpectExitWithOutputs(
      dir,
      [&] {
        SetRunTimeErrorExitCode(3);
        fail_append();
      },
      3);
  EXPECT_EQ(out, "Runtime error 101 at 0004:0202.\r\n");
  EXPECT_EQ(err, want_err);
  // A code that no failure was noted for: its meaning alone.
  std::tie(out, err) = ExpectExitWithOutputs(
      dir, [] { RunTimeError(kDivisionByZero, CheckSite::kGarbagePercent); }, 200);
  EXPECT_EQ(err, "msgsieve: division by zero in the percentage of garbage (run-time error 200)\n");
}

// A filter run's failure never gives FBB a verdict by its number: 1 to 3
// end the run with 0 before a hold, with 3 after one; others stay.
TEST(IoErrorTest, ExitCodeOfARunTimeError) {
  EXPECT_EQ(RunTimeErrorExitCode(2), 2);  // a report run keeps its numbers
  SetRunTimeErrorsAccepted(1, 3);
  EXPECT_EQ(RunTimeErrorExitCode(1), 0);
  EXPECT_EQ(RunTimeErrorExitCode(2), 0);
  EXPECT_EQ(RunTimeErrorExitCode(3), 0);
  EXPECT_EQ(RunTimeErrorExitCode(5), 5);
  EXPECT_EQ(RunTimeErrorExitCode(101), 101);
  SetRunTimeErrorExitCode(3);
  EXPECT_EQ(RunTimeErrorExitCode(2), 3);
  EXPECT_EQ(RunTimeErrorExitCode(101), 3);
  SetRunTimeErrorExitCode(0);
  SetRunTimeErrorsAccepted(1, 0);
  EXPECT_EQ(RunTimeErrorExitCode(3), 3);
}

// A path from outside cannot break the diagnostic line.
TEST(IoErrorTest, DiagnosticPathIsEscaped) {
  NoteFailure(kFileNotFound, IoVerb::kOpen, "/tmp/a\nb\\c");
  char line[256];
  const int n = FormatDiagnostic(kFileNotFound, line, sizeof line);
  EXPECT_EQ(std::string(line, static_cast<std::size_t>(n)),
            "msgsieve: cannot open /tmp/a\\x0Ab\\x5Cc: No such file or directory (run-time error "
            "002)\n");
}

TEST(IoErrorTest, ErrnoToCode) {
  ScratchDir dir;
  testing::WriteFile(dir.File("file"), "");
  struct {
    int error_number;
    std::string path;
    int code;
  } const cases[] = {
      {ENOENT, dir.File("missing"), kFileNotFound},
      {ENOENT, dir.File("nodir/missing"), kPathNotFound},
      {ENOENT, dir.File("file/missing"), kPathNotFound},
      {ENOENT, "missing-in-current-directory", kFileNotFound},
      {ENOENT, "/missing-in-root", kFileNotFound},
      {ENOTDIR, dir.File("file/x"), kPathNotFound},
      {EACCES, "", kAccessDenied},
      {EPERM, "", kAccessDenied},
      {EROFS, "", kAccessDenied},
      {EISDIR, "", kAccessDenied},
      {EMFILE, "", kTooManyOpenFiles},
      {ENFILE, "", kTooManyOpenFiles},
      {ENOSPC, "", kDiskFull},
      {EDQUOT, "", kDiskFull},
      {ELOOP, "", ELOOP},
      {ENAMETOOLONG, "", ENAMETOOLONG},
      {EFBIG, "", EFBIG},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrnoToCode(c.error_number, c.path.c_str()), c.code)
        << c.error_number << " " << c.path;
  }
  EXPECT_EQ(ErrnoToCode(ENOENT, nullptr), kFileNotFound);
}

}  // namespace
}  // namespace msgsieve
