#include "core/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/io_error.h"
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
  EXPECT_EQ(OpenRead(*f), 0);
  EXPECT_EQ(ReadLineOf(*f, 255), "one");
  // Also after the physical end was reached.
  EXPECT_EQ(ReadLineOf(*f, 255), "two");
  EXPECT_EQ(ReadLineOf(*f, 255), "");
  EXPECT_TRUE(IsAtEnd(*f));
  EXPECT_EQ(OpenRead(*f), 0);
  EXPECT_FALSE(IsAtEnd(*f));
  EXPECT_EQ(ReadLineOf(*f, 255), "one");

  // A channel open for writing passes its buffered output on first.
  auto w = NewChannel(dir.File("w.txt"));
  ASSERT_EQ(Create(*w), 0);
  EXPECT_EQ(WriteLine(*w, "written"), 0);
  EXPECT_EQ(OpenRead(*w), 0);
  EXPECT_EQ(ReadLineOf(*w, 255), "written");
  EXPECT_EQ(Close(*w), 0);
}

TEST(TextFileWriteTest, WritesExactlyTheTextAndCrLf) {
  ScratchDir dir;
  WriteFile(dir.File("out.txt"), "old content that Create must drop\r\n");
  auto f = NewChannel(dir.File("out.txt"));
  ASSERT_EQ(Create(*f), 0);
  EXPECT_EQ(Write(*f, "a"), 0);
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
  for (int i = 0; want.size() < 3 * kChannelBufferSize; ++i) {
    std::string line = std::to_string(i) + std::string(i % 700, 'q');
    ASSERT_EQ(WriteLine(*f, line), 0);
    want += line + "\r\n";
  }
  ASSERT_EQ(Close(*f), 0);
  EXPECT_TRUE(ReadFile(dir.File("big.txt")) == want);
}

TEST(TextFileWriteTest, CharacterDeviceGetsEveryWriteAtOnce) {
  // /dev/full refuses every byte: the failure shows at the Write itself, not
  // only at Close, because output to a device is not held back.
  auto f = NewChannel("/dev/full");
  ASSERT_EQ(Create(*f), 0);
  EXPECT_TRUE(f->device);
  EXPECT_EQ(Write(*f, "x"), kDiskFull);
  EXPECT_EQ(EndLine(*f), kDiskFull);
  EXPECT_EQ(Close(*f), 0);
}

struct AppendCase {
  const char* what;
  std::string before;
  std::string kept;  // what stays before the appended line
};

TEST(TextFileWriteTest, OpenAppendCutsTheEndOfFileMark) {
  const std::string a72(72, 'a'), a71(71, 'a'), b127(127, 'b'), b128(128, 'b');
  const AppendCase cases[] = {
      {"plain file", "L1\r\n", "L1\r\n"},
      {"empty file", "", ""},
      {"trailing 26", "L1\r\n\x1A", "L1\r\n"},
      {"last line without CR LF is continued", "abc", "abc"},
      {"first of two 26s",
       "A\x1A"
       "B\x1A"
       "C",
       "A"},
      {"short file, 26 at its start",
       "\x1A"
       "abc",
       ""},
      {"26 is the first of the last 128 bytes", a72 + "\x1A" + b127, a72},
      {"26 one byte before the last 128 stays", a71 + "\x1A" + b128, a71 + "\x1A" + b128},
      {"only the 26 among the last 128 counts",
       "a\x1A" + std::string(200, 'b') +
           "\x1A"
           "cc",
       "a\x1A" + std::string(200, 'b')},
      {"file of exactly 128 bytes", "\x1A" + b127, ""},
  };
  ScratchDir dir;
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir.File("log.txt"), c.before);
    auto f = NewChannel(dir.File("log.txt"));
    ASSERT_EQ(OpenAppend(*f), 0);
    EXPECT_EQ(WriteLine(*f, "X"), 0);
    EXPECT_EQ(Close(*f), 0);
    EXPECT_EQ(ReadFile(dir.File("log.txt")), c.kept + "X\r\n");
  }
}

TEST(TextFileWriteTest, StandardChannelsStayOpenAfterClose) {
  ScratchDir dir;
  WriteFile(dir.File("stdin.txt"), "in1\r\nin2\r\n");
  std::fflush(stdout);
  int saved_out = ::dup(1), saved_in = ::dup(0);
  int out = ::open(dir.File("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int in = ::open(dir.File("stdin.txt").c_str(), O_RDONLY);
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
  bool out_open_after_close = ::fcntl(1, F_GETFD) != -1;
  auto w2 = NewChannel("");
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
  for (int code : codes) EXPECT_EQ(code, 0);
  EXPECT_TRUE(out_open_after_close);
  EXPECT_TRUE(in_open_after_close);
  EXPECT_EQ(line, "in1");
  EXPECT_EQ(ReadFile(dir.File("stdout.txt")), "one\r\ntwo\r\n");
}

TEST(TextFileTest, NativeNameIsUsedWhole) {
  ScratchDir dir;
  std::string name = dir.File("");
  name += std::string(250 - name.size(), 'n');
  auto f = NewChannel(name);
  ASSERT_EQ(Create(*f), 0);
  EXPECT_EQ(Close(*f), 0);
  EXPECT_TRUE(testing::Exists(name));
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
    EXPECT_EQ(Close(*f), kNotOpen);
  }
  {
    SCOPED_TRACE("reading");
    ASSERT_EQ(OpenRead(*f), 0);
    expect_write_codes(kNotOpenForOutput);
    EXPECT_EQ(Close(*f), 0);
    EXPECT_EQ(Close(*f), kNotOpen);
  }
  {
    SCOPED_TRACE("writing");
    ASSERT_EQ(OpenAppend(*f), 0);
    expect_read_codes(kNotOpenForInput);
    EXPECT_EQ(Close(*f), 0);
  }
  EXPECT_EQ(ReadFile(dir.File("f.txt")), "x\r\n");
}

struct OpenFailCase {
  const char* what;
  int (*op)(TextFile&);
  std::string name;  // below the scratch directory
  int code;
};

TEST(TextFileTest, FailedOpensGiveTheirCodeAndLeaveTheChannelClosed) {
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
    EXPECT_EQ(Close(*f), kNotOpen);
  }
  // An open channel whose reopening fails ends up closed too.
  auto f = NewChannel(dir.File("f.txt"));
  ASSERT_EQ(OpenRead(*f), 0);
  ::unlink(dir.File("f.txt").c_str());
  EXPECT_EQ(OpenRead(*f), kFileNotFound);
  EXPECT_EQ(Close(*f), kNotOpen);
}

TEST(TextFileTest, FileSize) {
  ScratchDir dir;
  WriteFile(dir.File("five.txt"), "12345");
  WriteFile(dir.File("empty.txt"), "");
  ::mkdir(dir.File("sub").c_str(), 0755);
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
    std::int64_t size = -1;
    EXPECT_EQ(FileSize(c.path, &size), c.code) << c.path;
    EXPECT_EQ(size, c.size) << c.path;
  }
}

TEST(TextFileTest, EraseFile) {
  ScratchDir dir;
  WriteFile(dir.File("f.txt"), "x");
  auto f = NewChannel(dir.File("f.txt"));
  EXPECT_EQ(EraseFile(*f), 0);
  EXPECT_FALSE(testing::Exists(dir.File("f.txt")));
  EXPECT_EQ(EraseFile(*f), kFileNotFound);
  f = NewChannel(dir.File("nodir/f.txt"));
  EXPECT_EQ(EraseFile(*f), kPathNotFound);
  ::mkdir(dir.File("sub").c_str(), 0755);
  f = NewChannel(dir.File("sub"));
  EXPECT_EQ(EraseFile(*f), kAccessDenied);
}

}  // namespace
}  // namespace msgsieve
