// Reading a channel by lines and characters: the line rules, wherever the
// read buffer happens to end, and CountLines against reading line by line.
#include "base/line_scan.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/io_error.h"
#include "base/text_file.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::IsAtEnd;
using testing::NewChannel;
using testing::OpenBytes;
using testing::ReadLineOf;
using testing::ScratchDir;
using testing::WriteFile;

constexpr char kEof = 26;

unsigned char NextChar(TextFile& f) {
  unsigned char c = 0;
  EXPECT_EQ(ReadChar(f, &c), 0);
  return c;
}

struct LineCase {
  const char* what;
  std::string bytes;
  std::size_t cap;
  std::vector<std::string> lines;  // read before AtEnd turns true
};

TEST(TextFileReadTest, LineRules) {
  const LineCase cases[] = {
      {"CR LF", "AB\r\nCD\r\n", 255, {"AB", "CD"}},
      {"CR alone ends a line", "AB\rCD", 255, {"AB", "CD"}},
      {"lone LF is a character", "AB\nCD\r\n", 255, {"AB\nCD"}},
      {"LF-only file is one line", "A\nB\nC\n", 255, {"A\nB\nC\n"}},
      {"CR LF LF", "AB\r\n\nCD", 255, {"AB", "\nCD"}},
      {"CR CR LF", "A\r\r\nB", 255, {"A", "", "B"}},
      {"empty lines", "\r\n\r\n", 255, {"", ""}},
      {"CR as last byte", "AB\r", 255, {"AB"}},
      {"NUL and high bytes", std::string("A\0\xFF\r\n", 5), 255, {std::string("A\0\xFF", 3)}},
      {"26 inside a line",
       "AB\x1A"
       "CD\r\nEF\r\n",
       255,
       {"AB"}},
      {"26 at start",
       "\x1A"
       "AB\r\n",
       255,
       {}},
      {"26 after a line end",
       "AB\r\n\x1A"
       "CD\r\n",
       255,
       {"AB"}},
      {"cut, rest of line skipped",
       std::string(30, 'x') + "\r\nNEXT\r\n",
       20,
       {std::string(20, 'x'), "NEXT"}},
      {"line of exactly the capacity", "ABC\r\nD", 3, {"ABC", "D"}},
      {"LF in the skipped part", "ABC\nD\r\nE", 3, {"ABC", "E"}},
      {"cut line ending in CR alone", "ABCDE\rF\nG", 3, {"ABC", "F\nG"}},
      {"26 before the CR of a cut line",
       "ABCDE\x1A"
       "FG\r\nH\r\n",
       3,
       {"ABC"}},
      {"cut at the physical end", "ABCDEF", 3, {"ABC"}},
      {"empty file", "", 255, {}},
  };
  ScratchDir dir;
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto f = OpenBytes(dir, c.bytes);
    for (const std::string& want : c.lines) {
      EXPECT_FALSE(IsAtEnd(*f));
      EXPECT_EQ(ReadLineOf(*f, c.cap), want);
    }
    // At the end every further read gives the empty text, without failing.
    EXPECT_TRUE(IsAtEnd(*f));
    EXPECT_EQ(ReadLineOf(*f, c.cap), "");
    EXPECT_EQ(ReadLineOf(*f, c.cap), "");
    EXPECT_TRUE(IsAtEnd(*f));
    EXPECT_EQ(Close(*f), 0);
  }
}

TEST(TextFileReadTest, ReadLineIntoBoundedString) {
  ScratchDir dir;
  auto f = OpenBytes(dir, std::string(30, 'a') + "\r\nshort\r\n");
  BoundedString<20> s;
  EXPECT_EQ(ReadLine(*f, s), 0);
  EXPECT_EQ(s.View(), std::string(20, 'a'));
  EXPECT_EQ(ReadLine(*f, s), 0);
  EXPECT_EQ(s.View(), "short");
}

TEST(TextFileReadTest, ReadCharTakesEveryByteAndStopsAtPhysicalEnd) {
  ScratchDir dir;
  auto f = OpenBytes(dir,
                     "A\x1A"
                     "\r\n");
  EXPECT_FALSE(IsAtEnd(*f));
  EXPECT_EQ(NextChar(*f), 'A');
  EXPECT_TRUE(IsAtEnd(*f));  // the next byte is 26, not consumed by AtEnd
  EXPECT_EQ(NextChar(*f), kEof);
  EXPECT_FALSE(IsAtEnd(*f));  // past a 26 inside the file, the text goes on
  EXPECT_EQ(NextChar(*f), '\r');
  EXPECT_EQ(NextChar(*f), '\n');
  EXPECT_TRUE(IsAtEnd(*f));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NextChar(*f), kEof);  // without moving
  EXPECT_TRUE(IsAtEnd(*f));

  f = OpenBytes(dir, "");
  EXPECT_TRUE(IsAtEnd(*f));
  EXPECT_EQ(NextChar(*f), kEof);
  EXPECT_EQ(ReadLineOf(*f, 255), "");
}

TEST(TextFileReadTest, ReadCharAndReadLineShareThePosition) {
  ScratchDir dir;
  auto f = OpenBytes(dir, "XAB\r\nCD\r\n");
  EXPECT_EQ(NextChar(*f), 'X');
  EXPECT_EQ(ReadLineOf(*f, 255), "AB");
  EXPECT_EQ(NextChar(*f), 'C');
  EXPECT_EQ(ReadLineOf(*f, 255), "D");
  EXPECT_TRUE(IsAtEnd(*f));
}

// The line rules taken one byte at a time, as the reference the buffered
// channel has to match wherever its buffer happens to end.
struct ByteReader {
  const std::string& bytes;
  std::size_t pos = 0;

  bool AtEnd() const { return pos == bytes.size() || bytes[pos] == kEof; }
  std::string ReadLine(std::size_t cap) {
    std::string line;
    while (line.size() < cap && pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != kEof) {
      line += bytes[pos++];
    }
    while (pos < bytes.size() && bytes[pos] != kEof) {
      if (bytes[pos++] == '\r') {
        if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
        break;
      }
    }
    return line;
  }
};

TEST(TextFileReadTest, LinesAcrossTheBufferBoundaryFollowTheByteRule) {
  const std::string tails[] = {"\r\n", "\r",     "\r\r\n", "\n\r\n",
                               "\x1A", "\r\x1A", "\r\n\n", "ab\rcd\r\n"};
  std::vector<std::string> files;
  for (std::size_t at = kChannelBufferSize - 3; at <= kChannelBufferSize + 2; ++at) {
    for (const std::string& tail : tails) {
      // One long line, and lines of 250 characters, before the tail at `at`.
      std::string lines;
      while (lines.size() + 252 <= at) lines += std::string(250, 'y') + "\r\n";
      lines += std::string(at - lines.size(), 'y');
      for (const std::string& head : {std::string(at, 'x'), lines}) {
        files.push_back(head + tail + "Z\r\nEND");
      }
    }
  }
  files.push_back(std::string(3 * kChannelBufferSize + 5, 'x') + "\r\nNEXT\r\n");

  ScratchDir dir;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& bytes = files[i];
    for (std::size_t cap : {3, 255}) {
      SCOPED_TRACE("file " + std::to_string(i) + ", capacity " + std::to_string(cap));
      auto f = OpenBytes(dir, bytes);
      ByteReader model{bytes};
      std::vector<std::string> got, want;
      for (int n = 0; n < 2000 && !model.AtEnd(); ++n) {
        want.push_back(model.ReadLine(cap));
        got.push_back(ReadLineOf(*f, cap));
      }
      EXPECT_EQ(got, want);
      EXPECT_TRUE(IsAtEnd(*f));
    }
    // ReadChar gives every byte, 26 included, and then 26 for good.
    auto f = OpenBytes(dir, bytes);
    std::string chars;
    for (std::size_t n = 0; n < bytes.size(); ++n) chars += static_cast<char>(NextChar(*f));
    EXPECT_TRUE(chars == bytes) << "file " << i;
    EXPECT_EQ(NextChar(*f), kEof);
    EXPECT_TRUE(IsAtEnd(*f));
  }
}

// CountLines must agree with reading line by line until the end, whatever
// the bytes: it decides whether the held-mail log was cut inside a record.
std::int64_t LinesByReading(const std::string& path) {
  auto f = std::make_unique<TextFile>();
  Bind(*f, path);
  EXPECT_EQ(OpenRead(*f), kIoOk);
  BoundedString<20> line;
  std::int64_t n = 0;
  bool at_end = false;
  while (AtEnd(*f, &at_end) == kIoOk && !at_end) {
    EXPECT_EQ(ReadLine(*f, line), kIoOk);
    ++n;
  }
  Close(*f);
  return n;
}

std::int64_t LinesByCounting(const std::string& path) {
  auto f = std::make_unique<TextFile>();
  Bind(*f, path);
  EXPECT_EQ(OpenRead(*f), kIoOk);
  std::int64_t n = -1;
  EXPECT_EQ(CountLines(*f, &n), kIoOk);
  bool at_end = false;
  EXPECT_EQ(AtEnd(*f, &at_end), kIoOk);
  EXPECT_TRUE(at_end);
  Close(*f);
  return n;
}

TEST(CountLinesTest, AgreesWithReadingLineByLine) {
  ScratchDir dir;
  const std::string path = dir.File("log");
  const char* fixed[] = {"",          "A",        "A\r",        "A\r\n", "A\r\nB",
                         "\r\r\n\n",  "A\nB\r\n", "A\x1a\rB\r", "\x1a",  "\r\x1a\r",
                         "A\r\n\x1a", "\n",       "\r\n\r\n"};
  for (const char* bytes : fixed) {
    WriteFile(path, bytes);
    EXPECT_EQ(LinesByCounting(path), LinesByReading(path))
        << ::testing::PrintToString(std::string(bytes));
  }
  // Random texts of few byte values, some longer than the channel buffer so
  // that a CR LF pair falls across a refill.
  std::mt19937 rng(7);
  const char alphabet[] = {'\r', '\n', 'a', 'b', '\r', '\n', 'x'};
  for (int round = 0; round < 300; ++round) {
    std::size_t size = round < 250 ? rng() % 200 : kChannelBufferSize - 100 + rng() % 200;
    std::string bytes(size, 'a');
    for (char& c : bytes) c = alphabet[rng() % sizeof alphabet];
    if (round % 7 == 0 && size > 0) bytes[rng() % size] = 26;
    WriteFile(path, bytes);
    ASSERT_EQ(LinesByCounting(path), LinesByReading(path)) << "round " << round;
  }
}

}  // namespace
}  // namespace msgsieve
