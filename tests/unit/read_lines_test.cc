// Reading a run of lines at once gives what one ReadLine per target gives:
// the same lines, cut the same way, the same count before the end, and the
// channel left at the same place, wherever the lines fall against the
// 64-byte windows and the read buffer.
#include "base/read_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/text_file.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::IsAtEnd;
using testing::NewChannel;
using testing::ReadLineOf;
using testing::ScratchDir;
using testing::WriteFile;

struct Read {
  std::vector<std::string> lines;
  int present = 0;
};

// count lines into targets of the caps given, by ReadLines or line by line.
Read ReadRun(TextFile& f, const std::vector<std::size_t>& caps, bool at_once) {
  Read r;
  if (!at_once) {
    for (std::size_t cap : caps) {
      if (!IsAtEnd(f)) ++r.present;
      r.lines.push_back(ReadLineOf(f, cap));
    }
    return r;
  }
  std::vector<std::string> chars(caps.size(), std::string(255, '?'));
  std::vector<unsigned char> lengths(caps.size(), 0);
  std::vector<LineTarget> targets;
  for (std::size_t k = 0; k < caps.size(); ++k) {
    targets.push_back({chars[k].data(), caps[k], &lengths[k]});
  }
  EXPECT_EQ(ReadLines(f, targets.data(), static_cast<int>(targets.size()), &r.present), 0);
  for (std::size_t k = 0; k < caps.size(); ++k) r.lines.push_back(chars[k].substr(0, lengths[k]));
  return r;
}

TEST(ReadLinesTest, AgreesWithReadingLineByLine) {
  std::mt19937 rng(11);
  const char alphabet[] = "ABC \r\r\r\n\n\x1a";
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Mostly short CR LF lines, as a log holds; now and then a long line, a
    // lone CR or LF, a 26; every few rounds more than a read buffer.
    std::string bytes;
    const std::size_t size = round % 25 == 0 ? kChannelBufferSize + 3000 : rng() % 700;
    while (bytes.size() < size) {
      const unsigned kind = rng() % 40;
      if (kind == 0) {
        bytes += alphabet[rng() % (sizeof alphabet - 1)];
      } else {
        const std::size_t length = kind == 1 ? 16 + rng() % 30 : rng() % 17;
        bytes += std::string(length, static_cast<char>('a' + rng() % 26)) + "\r\n";
      }
    }
    ScratchDir dir;
    WriteFile(dir.File("in.txt"), bytes);
    auto one = NewChannel(dir.File("in.txt"));
    auto run = NewChannel(dir.File("in.txt"));
    ASSERT_EQ(OpenRead(*one), 0);
    ASSERT_EQ(OpenRead(*run), 0);
    for (int record = 0; record < 2000 && !IsAtEnd(*one); ++record) {
      // Targets of a log record, now and then a small one among them.
      std::vector<std::size_t> caps(10, 20);
      if (rng() % 8 == 0) caps[rng() % 10] = 5;
      const Read want = ReadRun(*one, caps, false);
      const Read got = ReadRun(*run, caps, true);
      ASSERT_EQ(got.lines, want.lines) << "record " << record;
      ASSERT_EQ(got.present, want.present) << "record " << record;
    }
    EXPECT_EQ(IsAtEnd(*run), IsAtEnd(*one));
    EXPECT_EQ(ReadLineOf(*run, 255), ReadLineOf(*one, 255));
  }
}

}  // namespace
}  // namespace msgsieve
