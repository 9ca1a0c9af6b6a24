/*
 * Exercises the text channels on real files, devices, FIFOs and a socket: reading, writing,
 * appending, calls in the wrong state, failed opens and the diagnostic text of a failure. Most
 * tests bind a channel to a path in a scratch directory, open it, use it and close it, and only
 * then read the file back, because output to a regular file waits in the channel's buffer.
 * Operations return 0 or an error code, which the tests compare directly; results come back
 * through pointers or channel fields. A channel with an empty name stands for the standard input
 * or output, depending on how it is opened.
 */
#include "base/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "base/io_error.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::IsAtEnd;
using testing::NewChannel;
using testing::OpenBytes;
using testing::ReadFile;
using testing::ReadLineOf;
using testing::ScratchDir;
using testing::WriteFile;

TEST(TextFileReadTest, OpenReadOnAnOpenChannelStartsAgain) {
  ScratchDir dir;
  auto f = OpenBytes(dir, "one\r\ntwo\r\n");
  EXPECT_EQ(ReadLineOf(*f, 255), "one");
  // OpenBytes has already opened the channel, and "two" is still unread in its buffer. Reopening
  // has to drop that buffered rest as well as go back to the file's start, or the next line read
  // would be "two".
  EXPECT_EQ(OpenRead(*f), 0);
  EXPECT_EQ(ReadLineOf(*f, 255), "one");
  // Also after the physical end was reached.
  EXPECT_EQ(ReadLineOf(*f, 255), "two");
  // At the physical end a line read still returns code 0 and gives an empty line, so only AtEnd
  // can tell the end from a line that is really empty.
  EXPECT_EQ(ReadLineOf(*f, 255), "");
  EXPECT_TRUE(IsAtEnd(*f));
  EXPECT_EQ(OpenRead(*f), 0);
  EXPECT_FALSE(IsAtEnd(*f));
  EXPECT_EQ(ReadLineOf(*f, 255), "one");

  // A channel open for writing passes its buffered output on first.
  auto w = NewChannel(dir.File("w.txt"));
  ASSERT_EQ(Create(*w), 0);
  EXPECT_EQ(WriteLine(*w, "written"), 0);
  // There is no Close between the write and this open. The line can only be read back if OpenRead
  // first writes out the buffer that still holds it.
  EXPECT_EQ(OpenRead(*w), 0);
  EXPECT_EQ(ReadLineOf(*w, 255), "written");
  EXPECT_EQ(Close(*w), 0);
}

TEST(TextFileWriteTest, WritesExactlyTheTextAndCrLf) {
  ScratchDir dir;
  // The old content is 35 bytes and the new output 23, so a Create that opened the file without
  // emptying it would leave a tail of 12 old bytes and fail the comparison.
  WriteFile(dir.File("out.txt"), "old content that Create must drop\r\n");
  auto f = NewChannel(dir.File("out.txt"));
  ASSERT_EQ(Create(*f), 0);
  EXPECT_EQ(Write(*f, "a"), 0);
  // Numbers and booleans are written without padding or separators: -5 followed by 0 gives "-50",
  // and the two booleans follow directly as "TRUEFALSE".
  EXPECT_EQ(WriteInt(*f, -5), 0);
  EXPECT_EQ(WriteInt(*f, 0), 0);
  EXPECT_EQ(WriteBool(*f, true), 0);
  EXPECT_EQ(WriteBool(*f, false), 0);
  EXPECT_EQ(EndLine(*f), 0);
  EXPECT_EQ(WriteLine(*f, ""), 0);
  EXPECT_EQ(WriteLine(*f, "last"), 0);
  EXPECT_EQ(Close(*f), 0);
  // Nothing is added at Close: no end-of-file byte.
  EXPECT_EQ(ReadFile(dir.File("out.txt")), "a-50TRUEFALSE\r\n\r\nlast\r\n");
}

TEST(TextFileWriteTest, OutputLargerThanTheBufferArrivesWhole) {
  ScratchDir dir;
  auto f = NewChannel(dir.File("big.txt"));
  ASSERT_EQ(Create(*f), 0);
  std::string want;
  // The loop goes on until the text is at least three buffers long. Line lengths vary with i %
  // 700, so the buffer fills up at different places within a line, including inside its text, and
  // lost or doubled bytes at a flush show up.
  for (int i = 0; want.size() < 3 * kChannelBufferSize; ++i) {
    std::string line = std::to_string(i) + std::string(i % 700, 'q');
    ASSERT_EQ(WriteLine(*f, line), 0);
    want += line + "\r\n";
  }
  ASSERT_EQ(Close(*f), 0);
  // The strings are compared with == inside EXPECT_TRUE, so a mismatch does not print two texts of
  // this size.
  EXPECT_TRUE(ReadFile(dir.File("big.txt")) == want);
}

TEST(TextFileWriteTest, CharacterDeviceGetsEveryWriteAtOnce) {
  // /dev/full refuses every byte: the failure shows at the Write itself, not
  // only at Close, because output to a device is not held back.
  auto f = NewChannel("/dev/full");
  // Opening the device succeeds, since it refuses only the bytes written to it. That is why the
  // failure is expected at the writes below.
  ASSERT_EQ(Create(*f), 0);
  EXPECT_TRUE(f->device);
  EXPECT_EQ(Write(*f, "x"), kDiskFull);
  EXPECT_EQ(EndLine(*f), kDiskFull);
  // Close succeeds after two refused writes, so the refused bytes are not kept for another try;
  // writing them again here would give kDiskFull once more.
  EXPECT_EQ(Close(*f), 0);
}

// One append test: the file's bytes before the open, and the part of them that must still stand in
// front of the new line.
struct AppendCase {
  const char* what;
  std::string before;
  std::string kept;  // what stays before the appended line
};

// Only the bytes 26 that end the file go, looked for among its last 128
// bytes; a 26 that other bytes follow stays with them.
TEST(TextFileWriteTest, OpenAppendCutsOnlyTheTrailingEndOfFileMarks) {
  // The lengths are chosen around the 128-byte window. 72 + 1 + 127 makes 200 bytes with the
  // single mark as the first byte of the window, yet it stays because text follows it. 71 letters
  // and 200 marks lose exactly 128 marks, which leaves 72.
  const std::string a72(72, 'a'), a71(71, 'a'), b127(127, 'b'), b128(128, 'b');
  const std::string z200(200, kEndOfFileMark), z128(128, kEndOfFileMark), z72(72, kEndOfFileMark);
  const AppendCase cases[] = {
      {"plain file", "L1\r\n", "L1\r\n"},
      {"empty file", "", ""},
      {"trailing 26", "L1\r\n\x1A", "L1\r\n"},
      {"trailing 26s", "L1\r\n\x1A\x1A\x1A", "L1\r\n"},
      {"last line without CR LF is continued", "abc", "abc"},
      {"26s followed by other bytes stay",
       "A\x1A"
       "B\x1A"
       "C",
       "A\x1A"
       "B\x1A"
       "C"},
      {"a 26 inside, one at the end", "A\x1A B\x1A", "A\x1A B"},
      {"another writer's pending message", "SP X < Y\r\ntext \x1A rest of this message\r\n/EX\r\n",
       "SP X < Y\r\ntext \x1A rest of this message\r\n/EX\r\n"},
      {"short file, 26 at its start",
       "\x1A"
       "abc",
       "\x1A"
       "abc"},
      {"26 among the last 128 bytes, text after it", a72 + "\x1A" + b127, a72 + "\x1A" + b127},
      {"only 26s, all among the last 128", std::string(5, kEndOfFileMark), ""},
      {"26s beyond the last 128 stay", a71 + z200, a71 + z72},
      {"exactly the last 128 are 26s", b128 + z128, b128},
  };
  ScratchDir dir;
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir.File("log.txt"), c.before);
    auto f = NewChannel(dir.File("log.txt"));
    ASSERT_EQ(OpenAppend(*f), 0);
    EXPECT_EQ(WriteLine(*f, "X"), 0);
    EXPECT_EQ(Close(*f), 0);
    // The new line follows the kept bytes directly, with no line end put in between: "abc" becomes
    // "abcX" and CR LF.
    EXPECT_EQ(ReadFile(dir.File("log.txt")), c.kept + "X\r\n");
  }
}

TEST(TextFileWriteTest, StandardChannelsStayOpenAfterClose) {
  ScratchDir dir;
  WriteFile(dir.File("stdin.txt"), "in1\r\nin2\r\n");
  // Whatever the test framework has buffered for the standard output must go out now; flushed
  // after the redirection, it would land in stdout.txt and spoil the comparison at the end.
  std::fflush(stdout);
  // These duplicates are the only way back to the real standard output and input once descriptors
  // 1 and 0 have been replaced.
  int saved_out = ::dup(1), saved_in = ::dup(0);
  int out = ::open(dir.File("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int in = ::open(dir.File("stdin.txt").c_str(), O_RDONLY);
  // These checks stand before the redirection because a failing ASSERT returns from the test at
  // once, which after it would leave the whole test program redirected.
  ASSERT_GE(out, 0);
  ASSERT_GE(in, 0);
  ::dup2(out, 1);
  ::dup2(in, 0);
  ::close(out);
  ::close(in);

  // No expectations while the standard output is redirected: collect first.
  auto w = NewChannel("");
  int codes[8];
  codes[0] = Create(*w);
  codes[1] = WriteLine(*w, "one");
  codes[2] = Close(*w);
  // fcntl with F_GETFD fails with -1 on a closed descriptor, so it shows whether Close left
  // descriptor 1 open without writing anything to it.
  bool out_open_after_close = ::fcntl(1, F_GETFD) != -1;
  auto w2 = NewChannel("");
  // A second channel on the same descriptor works only because the first Close left it open. Its
  // line must come after "one", so neither open may empty the output or move back in it.
  codes[3] = OpenAppend(*w2);
  codes[4] = WriteLine(*w2, "two");
  codes[5] = Close(*w2);
  auto r = NewChannel("");
  codes[6] = OpenRead(*r);
  std::string line = ReadLineOf(*r, 255);
  codes[7] = Close(*r);
  bool in_open_after_close = ::fcntl(0, F_GETFD) != -1;

  ::dup2(saved_out, 1);
  ::dup2(saved_in, 0);
  ::close(saved_out);
  ::close(saved_in);
  // The real standard output is back, so failures can be reported from here on.
  for (int code : codes) EXPECT_EQ(code, 0);
  EXPECT_TRUE(out_open_after_close);
  EXPECT_TRUE(in_open_after_close);
  EXPECT_EQ(line, "in1");
  EXPECT_EQ(ReadFile(dir.File("stdout.txt")), "one\r\ntwo\r\n");
}

TEST(TextFileTest, NativeNameIsUsedWhole) {
  ScratchDir dir;
  std::string name = dir.File("");
  // Pads the whole path to 250 bytes. With the 26 bytes of the scratch directory and its slash,
  // the last component is 224 bytes, below the 255 that Linux file systems commonly allow.
  name += std::string(250 - name.size(), 'n');
  auto f = NewChannel(name);
  ASSERT_EQ(Create(*f), 0);
  EXPECT_EQ(Close(*f), 0);
  EXPECT_TRUE(testing::Exists(name));
  // A name cut to 79 characters would have created this shorter file instead.
  EXPECT_FALSE(testing::Exists(name.substr(0, 79)));
}

TEST(TextFileTest, WrongStateCodes) {
  ScratchDir dir;
  WriteFile(dir.File("f.txt"), "x\r\n");
  auto f = NewChannel(dir.File("f.txt"));
  char target[8];
  unsigned char length;
  unsigned char c;
  bool at_end;
  std::string_view window;
  // Calls each reading operation once and expects the same code from all of them. It refers to f,
  // so it tests whatever state the channel is in when it is called.
  auto expect_read_codes = [&](int code) {
    EXPECT_EQ(ReadLineRaw(*f, target, sizeof target, &length), code);
    EXPECT_EQ(ReadChar(*f, &c), code);
    EXPECT_EQ(AtEnd(*f, &at_end), code);
    EXPECT_EQ(PeekBuffered(*f, &window), code);
  };
  auto expect_write_codes = [&](int code) {
    EXPECT_EQ(Write(*f, "x"), code);
    EXPECT_EQ(WriteInt(*f, 1), code);
    EXPECT_EQ(WriteBool(*f, true), code);
    EXPECT_EQ(EndLine(*f), code);
    EXPECT_EQ(WriteLine(*f, "x"), code);
  };

  {
    SCOPED_TRACE("closed");
    expect_read_codes(kNotOpenForInput);
    expect_write_codes(kNotOpenForOutput);
    // Closing a channel that was never opened is an error with a code of its own, not a silent
    // success.
    EXPECT_EQ(Close(*f), kNotOpen);
  }
  {
    SCOPED_TRACE("reading");
    ASSERT_EQ(OpenRead(*f), 0);
    expect_write_codes(kNotOpenForOutput);
    EXPECT_EQ(Close(*f), 0);
    // The second Close fails because the first one really changed the state.
    EXPECT_EQ(Close(*f), kNotOpen);
  }
  {
    SCOPED_TRACE("writing");
    // Opened with OpenAppend and not Create, so that the file's content survives for the
    // comparison at the end of the test.
    ASSERT_EQ(OpenAppend(*f), 0);
    expect_read_codes(kNotOpenForInput);
    EXPECT_EQ(Close(*f), 0);
  }
  // The content is unchanged, so none of the writes refused above left bytes behind that a later
  // Close passed on.
  EXPECT_EQ(ReadFile(dir.File("f.txt")), "x\r\n");
}

// One open that must fail. OpenRead, OpenAppend and Create share a signature, so a plain function
// pointer can select the operation.
struct OpenFailCase {
  const char* what;
  int (*op)(TextFile&);
  std::string name;  // below the scratch directory
  int code;
};

TEST(TextFileTest, FailedOpensGiveTheirCodeAndLeaveTheChannelClosed) {
  // The codes separate a missing last component (kFileNotFound) from a bad directory part
  // (kPathNotFound). A regular file used as a directory, as in "f.txt/x", counts as a bad
  // directory part, while a directory in place of the file gives kAccessDenied.
  const OpenFailCase cases[] = {
      {"read missing file", OpenRead, "missing.txt", kFileNotFound},
      {"read in missing directory", OpenRead, "nodir/f.txt", kPathNotFound},
      {"read a directory", OpenRead, "sub", kAccessDenied},
      {"read below a file", OpenRead, "f.txt/x", kPathNotFound},
      {"append missing file", OpenAppend, "missing.txt", kFileNotFound},
      {"append in missing directory", OpenAppend, "nodir/f.txt", kPathNotFound},
      {"append a directory", OpenAppend, "sub", kAccessDenied},
      {"create in missing directory", Create, "nodir/f.txt", kPathNotFound},
      {"create over a directory", Create, "sub", kAccessDenied},
  };
  ScratchDir dir;
  WriteFile(dir.File("f.txt"), "x\r\n");
  ::mkdir(dir.File("sub").c_str(), 0755);
  for (const OpenFailCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto f = NewChannel(dir.File(c.name));
    EXPECT_EQ(c.op(*f), c.code);
    // kNotOpen from Close is the proof that the failed open left nothing open.
    EXPECT_EQ(Close(*f), kNotOpen);
  }
  // An open channel whose reopening fails ends up closed too.
  auto f = NewChannel(dir.File("f.txt"));
  ASSERT_EQ(OpenRead(*f), 0);
  ::unlink(dir.File("f.txt").c_str());
  // The reopening closes the old file before it finds the name gone, so the caller cannot go on
  // reading the earlier one.
  EXPECT_EQ(OpenRead(*f), kFileNotFound);
  EXPECT_EQ(Close(*f), kNotOpen);
}

TEST(TextFileTest, FileSize) {
  ScratchDir dir;
  WriteFile(dir.File("five.txt"), "12345");
  WriteFile(dir.File("empty.txt"), "");
  ::mkdir(dir.File("sub").c_str(), 0755);
  // A path of exactly 79 bytes that exists with 3 bytes of content. The case that adds a suffix to
  // it must report a missing file; if names were cut at 79 characters it would find this one and
  // report size 3.
  const std::string name79 = dir.File(std::string(79 - dir.File("").size(), 'z'));
  WriteFile(name79, "abc");

  struct {
    std::string path;
    int code;
    std::int64_t size;
  } const cases[] = {
      {dir.File("five.txt"), 0, 5},
      {dir.File("empty.txt"), 0, 0},
      {name79, 0, 3},
      {name79 + "-is-another-file", kFileNotFound, -1},  // used whole
      {dir.File("missing.txt"), kFileNotFound, -1},
      {dir.File("nodir/five.txt"), kPathNotFound, -1},
      {dir.File("sub"), kAccessDenied, -1},
  };
  for (const auto& c : cases) {
    // Starts at -1, which is also the size expected in the failing cases, so they check that
    // FileSize leaves the caller's variable alone when it fails.
    std::int64_t size = -1;
    EXPECT_EQ(FileSize(c.path, &size), c.code) << c.path;
    EXPECT_EQ(size, c.size) << c.path;
  }
}

TEST(TextFileTest, EraseFile) {
  ScratchDir dir;
  WriteFile(dir.File("f.txt"), "x");
  auto f = NewChannel(dir.File("f.txt"));
  // The channel is only bound to its name, never opened; erasing works by name.
  EXPECT_EQ(EraseFile(*f), 0);
  EXPECT_FALSE(testing::Exists(dir.File("f.txt")));
  EXPECT_EQ(EraseFile(*f), kFileNotFound);
  f = NewChannel(dir.File("nodir/f.txt"));
  EXPECT_EQ(EraseFile(*f), kPathNotFound);
  ::mkdir(dir.File("sub").c_str(), 0755);
  f = NewChannel(dir.File("sub"));
  EXPECT_EQ(EraseFile(*f), kAccessDenied);
}

// The import file is never emptied: CreateForAppend on a file that another
// writer made after it was found missing appends to it; both opens for
// appending tell whether the file ends inside a line (its last byte no LF,
// once the trailing end-of-file marks are cut).
TEST(TextFileWriteTest, AppendingNeverEmptiesAndSeesALastLineWithoutItsEnd) {
  struct {
    std::string before;
    bool inside_line;
  } const cases[] = {
      {"", false},
      {"SP A < B\r\nS\r\n/EX\r\n", false},
      {"SP A < B\nS\n/EX\n", false},
      {"SP A < B\r\nS\r\n/EX", true},
      {"SP A < B\r\nS\r\n/EX\r", true},
      {"SP A < B\r\nS\r\n/EX\r\n\032\032", false},
      {"/EX" + std::string(200, '\032'), true},  // the byte before a long run of marks
  };
  for (const auto& c : cases) {
    // Both opens run on the same existing content. For CreateForAppend this is the case where the
    // file appeared after the caller had found it missing, so it must behave just like OpenAppend.
    for (bool missing_first : {true, false}) {
      SCOPED_TRACE(c.before + (missing_first ? " (created meanwhile)" : ""));
      ScratchDir dir;
      WriteFile(dir.File("mail.in"), c.before);
      auto f = NewChannel(dir.File("mail.in"));
      ASSERT_EQ(missing_first ? CreateForAppend(*f) : OpenAppend(*f), 0);
      // In the case of 200 marks the open cuts 128 and leaves 72. The last byte is then a mark and
      // no LF, so the file counts as ending inside a line. A lone CR at the end counts the same
      // way.
      EXPECT_EQ(f->ends_inside_line, c.inside_line);
      EXPECT_EQ(WriteLine(*f, "new"), 0);
      // The flag describes the current end of the output and not just the moment of opening: the
      // CR LF written by WriteLine clears it.
      EXPECT_FALSE(f->ends_inside_line);
      EXPECT_EQ(Close(*f), 0);
      std::string kept = c.before;
      // Works out the expected content separately from the channel code: trailing marks are
      // dropped one at a time, at most 128 of them.
      for (int n = 0; n < 128 && !kept.empty() && kept.back() == '\032'; ++n) kept.pop_back();
      EXPECT_EQ(ReadFile(dir.File("mail.in")), kept + "new\r\n");
    }
  }
  ScratchDir dir;
  // Here the file is really missing. CreateForAppend makes it, and an empty file does not count as
  // ending inside a line.
  auto f = NewChannel(dir.File("new.in"));
  ASSERT_EQ(CreateForAppend(*f), 0);
  EXPECT_FALSE(f->ends_inside_line);
  EXPECT_EQ(WriteLine(*f, "first"), 0);
  EXPECT_EQ(Close(*f), 0);
  EXPECT_EQ(ReadFile(dir.File("new.in")), "first\r\n");
}

// 70000 marks are more than one 64 KiB buffer holds, so the answer must not rest on the first
// buffer alone: the "x" that turns it to false comes only after a refill. An empty file counts as
// holding only marks.
TEST(TextFileTest, OnlyEndMarks) {
  struct {
    std::string bytes;
    bool only;
  } const cases[] = {
      {"", true},
      {"\x1A", true},
      {std::string(70000, kEndOfFileMark), true},
      {std::string(70000, kEndOfFileMark) + "x", false},
      {"\x1A\x1A"
       "a",
       false},
      {"0000-00-00, 00.00.00\r\n", false},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    auto f = OpenBytes(dir, c.bytes);
    // Preset to the wrong answer, so a call that returns 0 without setting the result fails the
    // test.
    bool only = !c.only;
    EXPECT_EQ(OnlyEndMarks(*f, &only), 0);
    EXPECT_EQ(only, c.only);
  }
}

// Nothing the run opens can hold it: a FIFO without a writer, a device or
// a socket is no file to read (code 5), a FIFO without a reader no file to
// write (ENXIO); a character device is written as before.
TEST(TextFileTest, OpensNeverWait) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", dir.File("sock").c_str());
  // Binding the socket creates its file in the scratch directory; it needs no listener, since only
  // the open of that path is tested.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // A plain blocking open of the FIFO would wait for a writer, and reading /dev/zero would never
  // reach an end. Each must be refused at the open, with the channel left closed.
  for (const std::string& path : {dir.File("fifo"), std::string("/dev/zero"), dir.File("sock")}) {
    SCOPED_TRACE(path);
    auto f = NewChannel(path);
    EXPECT_EQ(OpenRead(*f), kAccessDenied);
    EXPECT_EQ(f->state, ChannelState::kClosed);
  }
  auto w = NewChannel(dir.File("fifo"));
  // A non-blocking open for writing fails with ENXIO when a FIFO has no reader, and that system
  // code is returned as it is.
  EXPECT_EQ(Create(*w), ENXIO);
  EXPECT_NE(OpenAppend(*w), 0);  // opened for reading and writing, but no file to append to
  auto null = NewChannel("/dev/null");
  ASSERT_EQ(Create(*null), 0);
  EXPECT_TRUE(null->device);
  EXPECT_EQ(WriteLine(*null, "to the device"), 0);
  EXPECT_EQ(Close(*null), 0);
  ::close(sock);
}

// A failed operation names itself, its file and the system's reason in the
// diagnostic line of the run-time error it leads to.
TEST(TextFileTest, FailuresNameTheirFileForTheDiagnosticLine) {
  ScratchDir dir;
  WriteFile(dir.File("f.txt"), "x\r\n");
  ::mkdir(dir.File("sub").c_str(), 0755);
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  // The operations are std::function objects because the lambdas capture the scratch directory.
  // Their channels are destroyed before the diagnostic is formatted, so the file name and reason
  // must be kept somewhere other than in the channel.
  struct {
    const char* what;
    std::function<int()> op;
    std::string line;
  } const cases[] = {
      {"open missing", [&] { return OpenRead(*NewChannel(dir.File("missing.txt"))); },
       "cannot open " + dir.File("missing.txt") +
           ": No such file or directory (run-time error 002)"},
      {"open a FIFO", [&] { return OpenRead(*NewChannel(dir.File("fifo"))); },
       "cannot open " + dir.File("fifo") + ": not a regular file (run-time error 005)"},
      {"create below a file", [&] { return Create(*NewChannel(dir.File("f.txt/x"))); },
       "cannot create " + dir.File("f.txt/x") + ": Not a directory (run-time error 003)"},
      {"append to a directory", [&] { return OpenAppend(*NewChannel(dir.File("sub"))); },
       "cannot append to " + dir.File("sub") + ": Is a directory (run-time error 005)"},
      {"erase missing", [&] { return EraseFile(*NewChannel(dir.File("missing.txt"))); },
       "cannot erase " + dir.File("missing.txt") +
           ": No such file or directory (run-time error 002)"},
      {"write to a full device",
       [&] {
         auto f = NewChannel("/dev/full");
         EXPECT_EQ(Create(*f), 0);
         return WriteLine(*f, "x");
       },
       "cannot write to /dev/full: No space left on device (run-time error 101)"},
      {"close a closed channel", [&] { return Close(*NewChannel(dir.File("f.txt"))); },
       "cannot close " + dir.File("f.txt") + ": the channel is not open (run-time error 103)"},
      {"read the standard output",
       [&] {
         auto f = NewChannel("");
         // Create on the empty name opens the standard output, so the read below fails for the
         // channel's state and the message says "the standard output" in place of a path.
         EXPECT_EQ(Create(*f), 0);
         char c[4];
         unsigned char n;
         return ReadLineRaw(*f, c, sizeof c, &n);
       },
       "cannot read the standard output: the channel is not open for reading (run-time error 104)"},
      {"size of a directory",
       [&] {
         std::int64_t size;
         return FileSize(dir.File("sub"), &size);
       },
       "cannot take the size of " + dir.File("sub") + ": Is a directory (run-time error 005)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int code = c.op();
    // With code 0 there would be no failure to describe, so the test stops before formatting.
    ASSERT_NE(code, 0);
    char line[512];
    int n = FormatDiagnostic(code, line, sizeof line);
    // A result of zero or less gives an empty string here; converted to an unsigned length, a
    // negative one would be huge. The table leaves out the "msgsieve: " prefix and the line end,
    // which are the same for every line.
    EXPECT_EQ(std::string(line, n > 0 ? n : 0), "msgsieve: " + c.line + "\n");
  }
}

}  // namespace
}  // namespace msgsieve
