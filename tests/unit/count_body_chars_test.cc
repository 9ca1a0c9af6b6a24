#include "analysis/count_body_chars.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "analysis/char_classes.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::NewRunState;
using testing::OpenMessageFile;
using testing::ScratchDir;

struct Counts {
  std::int64_t total, garbage, box, cr, lf, all, t_run;
};

void ExpectCounts(const MailStats& s, const Counts& want) {
  EXPECT_EQ(s.TotalChars, want.total);
  EXPECT_EQ(s.GarbageChars, want.garbage);
  EXPECT_EQ(s.BoxChars, want.box);
  EXPECT_EQ(s.CRChars, want.cr);
  EXPECT_EQ(s.LFChars, want.lf);
  EXPECT_EQ(s.AllChars, want.all);
  EXPECT_EQ(s.TRun, want.t_run);
}

// Counts a body that starts at the first byte of the file.
void CountFile(const std::string& bytes, const Counts& want) {
  ScratchDir dir;
  auto rs = NewRunState();
  OpenMessageFile(*rs, dir, bytes);
  CountBodyChars(rs->io.WorkFile, rs->analysis.stats);
  ExpectCounts(rs->analysis.stats, want);
  bool at_end = false;
  ASSERT_EQ(AtEnd(rs->io.WorkFile, &at_end), 0);
  EXPECT_TRUE(at_end);
}

// Every code but 26, led by a 26 (counted and passed as the first character).
std::string AllCodes() {
  std::string s = "\x1a";
  for (int c = 0; c < 256; ++c) {
    if (c != 26) s += static_cast<char>(c);
  }
  return s;
}

struct BodyCase {
  const char* what;
  std::string body;
  Counts want;
};

TEST(CountBodyCharsTest, CountsClassesTRunAndTheEnd) {
  const BodyCase cases[] = {
      {"empty file: one 26 counted as garbage", "", {1, 1, 0, 0, 0, 1, 0}},
      {"CR LF only", "\r\n", {2, 0, 0, 1, 1, 0, 0}},
      {"CR LF then 26", "\r\n\x1a", {2, 0, 0, 1, 1, 0, 0}},
      {"26 first is counted and passed", "\032ab", {3, 1, 0, 0, 0, 3, 0}},
      {"26 first, 26 next ends", "\032\032ab", {1, 1, 0, 0, 0, 1, 0}},
      {"a later 26 ends uncounted", "ab\x1a\x01\x01", {2, 0, 0, 0, 0, 2, 0}},
      {"six t give 5", "xtttttt", {7, 0, 0, 0, 0, 7, 5}},
      {"five t give 4", "xttttt", {6, 0, 0, 0, 0, 6, 4}},
      // FBB ends every message with a line end: the final one is passed over.
      {"six t then CR LF give 5", "tttttt\r\n", {8, 0, 0, 1, 1, 6, 5}},
      {"six t then a lone CR give 5", "xtttttt\r", {8, 0, 0, 1, 0, 7, 5}},
      {"six t then a lone LF give 5", "xtttttt\n", {8, 0, 0, 0, 1, 7, 5}},
      {"six t then CR LF CR LF give 0", "tttttt\r\n\r\n", {10, 0, 0, 2, 2, 6, 0}},
      {"six t then LF CR give 0", "tttttt\n\r", {8, 0, 0, 1, 1, 6, 0}},
      {"six t then CR CR give 0", "tttttt\r\r", {8, 0, 0, 2, 0, 6, 0}},
      {"only line ends after the first t", "t\r\n", {3, 0, 0, 1, 1, 1, 0}},
      {"a line end inside the run breaks it", "ttt\r\ntt\r\n", {9, 0, 0, 2, 2, 5, 1}},
      {"final line end, then 26", "tttttt\r\n\x1a\r\n", {8, 0, 0, 1, 1, 6, 5}},
      {"the run ends at a read block, CR LF in the next",
       std::string(kChannelBufferSize - 6, 'x') + "tttttt\r\n",
       {kChannelBufferSize + 2, 0, 0, 1, 1, kChannelBufferSize, 5}},
      {"CR at the end of a read block, LF in the next",
       std::string(kChannelBufferSize - 7, 'x') + "tttttt\r\n",
       {kChannelBufferSize + 1, 0, 0, 1, 1, kChannelBufferSize - 1, 5}},
      {"CR LF at a read block's end, CR LF in the next",
       std::string(kChannelBufferSize - 8, 'x') + "tttttt\r\n\r\n",
       {kChannelBufferSize + 2, 0, 0, 2, 2, kChannelBufferSize - 2, 0}},
      {"six t then 26 give 5", "tttttt\x1a", {6, 0, 0, 0, 0, 6, 5}},
      {"one t gives 0", "t", {1, 0, 0, 0, 0, 1, 0}},
      {"only the final run counts", "ttttttttxtt", {11, 0, 0, 0, 0, 11, 1}},
      {"capital T is no t", "tttTTT", {6, 0, 0, 0, 0, 6, 0}},
      {"box drawing and line ends", "\xb3\xc4\xde\r\n", {5, 0, 3, 1, 1, 0, 0}},
      {"0xDF and 0xAE to 0xB2 are ordinary", "\xdf\xae\xaf\xb0\xb1\xb2", {6, 0, 0, 0, 0, 6, 0}},
      {"accented letters are garbage", "\x80\x84\x94\xa5", {4, 4, 0, 0, 0, 4, 0}},
      {"every code once", AllCodes(), {256, 109, 44, 1, 1, 210, 0}},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.what);
    CountFile(c.body, c.want);
  }
}

TEST(CountBodyCharsTest, StartsWhereTheFileStands) {
  ScratchDir dir;
  auto rs = NewRunState();
  OpenMessageFile(*rs, dir, "header\r\nab\r\n");
  ASSERT_EQ(ReadLine(rs->io.WorkFile, rs->io.LineBuffer), 0);
  CountBodyChars(rs->io.WorkFile, rs->analysis.stats);
  ExpectCounts(rs->analysis.stats, {4, 0, 0, 1, 1, 2, 0});

  // At the physical end the one character read is the 26.
  OpenMessageFile(*rs, dir, "ab");
  ASSERT_EQ(ReadLine(rs->io.WorkFile, rs->io.LineBuffer), 0);
  CountBodyChars(rs->io.WorkFile, rs->analysis.stats);
  ExpectCounts(rs->analysis.stats, {1, 1, 0, 0, 0, 1, 0});
}

TEST(CountBodyCharsTest, LongBodyIsCountedExactly) {
  // Past 64 KiB (the channel's buffer) and past 32,767 (a 16-bit counter);
  // the final run of t spans two buffer refills.
  std::string body =
      std::string(40000, 'a') + std::string(30000, '\x01') + std::string(3000, '\xc4');
  for (int i = 0; i < 500; ++i) body += "\r\n";
  body += std::string(70000, 't');
  CountFile(body, {144000, 30000, 3000, 500, 500, 140000, 69999});

  // A run of t that fills a whole buffer and then ends before the last byte.
  CountFile(std::string(65536, 'a') + std::string(65536, 't') + "x",
            {131073, 0, 0, 0, 0, 131073, 0});
}

// The class of one code, from the table of codes.
CharClass ExpectedClass(int c) {
  if (c == 0x0A) return CharClass::kLineFeed;
  if (c == 0x0D) return CharClass::kCarriageReturn;
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xAE && c <= 0xB2) || c == 0xDF) {
    return CharClass::kOrdinary;
  }
  if (c >= 0xB3 && c <= 0xDE) return CharClass::kBox;
  return CharClass::kGarbage;
}

ClassCounts CountsOfOneClass(CharClass k, std::uint64_t n) {
  ClassCounts counts;
  if (k == CharClass::kGarbage) counts.garbage = n;
  if (k == CharClass::kBox) counts.box = n;
  if (k == CharClass::kCarriageReturn) counts.cr = n;
  if (k == CharClass::kLineFeed) counts.lf = n;
  return counts;
}

void ExpectSameCounts(const ClassCounts& got, const ClassCounts& want) {
  EXPECT_EQ(got.garbage, want.garbage);
  EXPECT_EQ(got.box, want.box);
  EXPECT_EQ(got.cr, want.cr);
  EXPECT_EQ(got.lf, want.lf);
}

TEST(CharClassesTest, EveryCodeLandsInItsClassOnBothPaths) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    // 9000 copies pass the vector path's lane-counter flush more than twice.
    const std::vector<unsigned char> run(9000, static_cast<unsigned char>(c));
    ClassCounts plain, vector;
    CountClassesPlain(run.data(), 1, plain);
    CountClasses(run.data(), run.size(), vector);
    ExpectSameCounts(plain, CountsOfOneClass(ExpectedClass(c), 1));
    ExpectSameCounts(vector, CountsOfOneClass(ExpectedClass(c), run.size()));
  }
}

TEST(CharClassesTest, VectorPathEqualsPlainPathOnRandomBuffers) {
  std::mt19937 random(1750);
  std::vector<unsigned char> bytes(70000 + 64);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 70; ++n) lengths.push_back(n);
  for (std::size_t n : {255u, 256u, 4079u, 4080u, 4081u, 4096u, 8161u, 65536u, 70000u}) {
    lengths.push_back(n);
  }
  for (std::size_t n : lengths) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      SCOPED_TRACE(::testing::Message() << "length " << n << " offset " << offset);
      ClassCounts plain, vector;
      CountClassesPlain(bytes.data() + offset, n, plain);
      CountClasses(bytes.data() + offset, n, vector);
      ExpectSameCounts(vector, plain);
    }
  }
}

// The body pass's block scan agrees with memchr and the table on every
// width the machine runs: the count stops at the first 26 wherever it lies
// (inside a vector group, in the bytes kept back for the marker search,
// beyond the last whole group), and no " go_" before marker_from is passed
// over, at every place around the group and flush edges.
TEST(CharClassesTest, BlockScanAgreesWithThePlainScanAtEveryEdge) {
  std::mt19937 random(1926);
  std::vector<ScanWidth> widths = {ScanWidth::kNarrow};
  if (BestScanWidth() == ScanWidth::kWide) widths.push_back(ScanWidth::kWide);
  const std::size_t kSize = 16400;
  std::vector<unsigned char> bytes(kSize);
  for (unsigned char& b : bytes) {
    do b = static_cast<unsigned char>(random());
    while (b == 26 || b == ' ' || b == '_');
  }
  // Places around the edges of the vectors (16 and 32 bytes), of their
  // groups (32 and 128 bytes) and of the lane-counter flushes (every 4064
  // and 8064 bytes).
  std::vector<std::size_t> places = {0, 1, 2, 3, 4, 5};
  for (std::size_t edge : {16u, 32u, 64u, 128u, 4064u, 8064u, 8128u, 16128u, 16256u}) {
    for (std::size_t d = edge - 4; d <= edge + 4; ++d) places.push_back(d);
  }
  // 0: a 26 at place; 1: " go_" at place; 2: that and a 26 eight bytes on;
  // 3: a blank and an underscore three bytes on that are not " go_".
  const char* const kStarts[] = {"", " go_", " go_", " gx_"};
  for (std::size_t n : {0u, 3u, 9u, 63u, 64u, 131u, 4100u, 16400u}) {
    for (std::size_t place : places) {
      if (place >= n) continue;
      for (int kind = 0; kind < 4; ++kind) {
        std::vector<unsigned char> block(bytes.begin(), bytes.begin() + n);
        const bool start = kind >= 1 && place + 3 < n;
        if (kind == 0) block[place] = 26;
        if (start) std::memcpy(&block[place], kStarts[kind], 4);
        if (kind == 2 && place + 8 < n) block[place + 8] = 26;
        for (std::size_t limit : {n, n >= 8 ? n - 8 : 0}) {
          for (bool marker : {false, true}) {
            ClassCounts want_counts;
            const BlockScan want = ScanBlockPlain(block.data(), n, limit, marker, want_counts);
            for (ScanWidth width : widths) {
              SCOPED_TRACE(::testing::Message()
                           << "n " << n << " place " << place << " kind " << kind << " limit "
                           << limit << " marker " << marker << " wide "
                           << (width == ScanWidth::kWide));
              ClassCounts got_counts;
              const BlockScan got = ScanBlock(block.data(), n, limit, marker, got_counts, width);
              EXPECT_EQ(got.counted, want.counted);
              EXPECT_EQ(got.end_mark, want.end_mark);
              ExpectSameCounts(got_counts, want_counts);
              if (!marker) {
                EXPECT_EQ(got.marker_from, got.counted);
              } else if (start && kind <= 2) {
                EXPECT_LE(got.marker_from, place);
              } else {
                EXPECT_LE(got.marker_from, got.counted);
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace msgsieve
