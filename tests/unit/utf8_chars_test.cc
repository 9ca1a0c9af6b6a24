/*
 * Tests UTF-8 recognition at three levels: the sequence finder alone, the body count that uses it,
 * and the hold verdict of a whole message. The finder keeps an unfinished sequence in a
 * Utf8Pending between calls and adds its results to a Utf8Found, so text may arrive in blocks cut
 * anywhere. The verdict test sends each body through AnalyseMessage and then ApplyHoldRules, once
 * with the UTF-8 setting off and once with it on. This shows which bodies the setting releases and
 * which stay held.
 */
#include "analysis/utf8_chars.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "analysis/analyse_message.h"
#include "analysis/count_body_chars.h"
#include "analysis/hold_rules.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::NewRunState;
using testing::OpenMessageFile;
using testing::ScratchDir;

// FindUtf8 takes unsigned bytes, while the bytes of a std::string are char, which is signed on
// many platforms.
const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The expected result for one text: how many well-formed sequences it holds, and how many bytes
// they take up together. ASCII characters count in neither number.
struct SequenceCase {
  const char* what;
  std::string bytes;
  std::uint64_t sequences, bytes_in_them;
};

// Sequences found in a text, taken whole and cut in two at every position
// (a sequence split across two reads counts all the same).
TEST(FindUtf8Test, WellFormedSequencesOnlyAlsoAcrossBlocks) {
  // In the mixed text, two sequences of 2 bytes and one of 3 give 3 sequences and 7 bytes. In "a
  // broken one, then a whole one" the byte D0 breaks off the three-byte form but must itself be
  // tried as a new lead, which gives 1 sequence of 2 bytes.
  const SequenceCase cases[] = {
      {"plain ASCII", "hello, world\r\n", 0, 0},
      {"two bytes", "\xd0\x9f", 1, 2},
      {"three bytes", "\xe2\x82\xac", 1, 3},
      {"four bytes", "\xf0\x9f\x93\xbb", 1, 4},
      {"U+10FFFF is the last", "\xf4\x8f\xbf\xbf", 1, 4},
      {"above U+10FFFF", "\xf4\x90\x80\x80", 0, 0},
      {"F5 leads nothing", "\xf5\x80\x80\x80", 0, 0},
      {"overlong two bytes (C0, C1)", "\xc0\xaf\xc1\xbf", 0, 0},
      {"overlong three bytes", "\xe0\x80\xaf", 0, 0},
      {"overlong four bytes", "\xf0\x8f\xbf\xbf", 0, 0},
      {"smallest three-byte form", "\xe0\xa0\x80", 1, 3},
      {"surrogate D800", "\xed\xa0\x80", 0, 0},
      {"surrogate DFFF", "\xed\xbf\xbf", 0, 0},
      {"last before the surrogates", "\xed\x9f\xbf", 1, 3},
      {"lone continuation bytes", "\x80\xbf\x9f", 0, 0},
      {"too short: lead, then ASCII", "\xd0x\xe2\x82y", 0, 0},
      {"too long: one continuation too many", "\xd0\x9f\x9f", 1, 2},
      {"a broken one, then a whole one", "\xe2\x82\xd0\x9f", 1, 2},
      {"cut by the end of the text", "ab\xf0\x9f\x93", 0, 0},
      {"mixed text",
       "Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x82\xac 5",
       3, 7},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The cuts at 0 and at the full length make one of the two blocks empty, so an empty block
    // must neither lose nor finish a pending sequence.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      // Both objects are new for each cut and shared by the two calls below. With the three-byte
      // E2 82 AC cut after E2, the first call finds nothing and the second completes the sequence
      // and counts all 3 bytes.
      Utf8Pending pending;
      Utf8Found found;
      FindUtf8(Bytes(c.bytes), cut, pending, found);
      FindUtf8(Bytes(c.bytes) + cut, c.bytes.size() - cut, pending, found);
      EXPECT_EQ(found.sequences, c.sequences) << "cut at " << cut;
      EXPECT_EQ(found.bytes, c.bytes_in_them) << "cut at " << cut;
    }
  }
}

// A sequence split by the read buffer's end counts as one character, and
// only in TotalChars and AllChars.
TEST(FindUtf8Test, BodyCountAcrossTheReadBuffer) {
  // The filler ends 1, 2 or 3 bytes before the buffer does, so the buffer's end falls after the
  // first, second or third byte of the four-byte sequence.
  for (std::size_t before :
       {kChannelBufferSize - 1, kChannelBufferSize - 2, kChannelBufferSize - 3}) {
    SCOPED_TRACE(before);
    ScratchDir dir;
    auto rs = NewRunState();
    // "\xd0\xb0" is a box-drawing byte and an ordinary one in code page
    // 437, "\xf0\x9f\x93\xbb" a garbage, two garbage and a box byte.
    const std::string body = std::string(before, 'a') + "\xf0\x9f\x93\xbb\xd0\xb0\r\n";
    OpenMessageFile(*rs, dir, body);
    BodyPass pass;
    pass.utf8_text = true;
    CountBodyChars(rs->io.WorkFile, rs->analysis.stats, pass);
    // A reference, so the second count further down is read through the same name.
    const MailStats& s = rs->analysis.stats;
    // The filler, one for each of the two sequences, and CR and LF: before + 4. AllChars leaves
    // out the line end and is before + 2.
    EXPECT_EQ(s.TotalChars, static_cast<std::int64_t>(before) + 4);
    EXPECT_EQ(s.GarbageChars, 0);
    EXPECT_EQ(s.BoxChars, 0);
    EXPECT_EQ(s.CRChars, 1);
    EXPECT_EQ(s.LFChars, 1);
    EXPECT_EQ(s.AllChars, static_cast<std::int64_t>(before) + 2);

    // The first count has read WorkFile to its end, so the message is opened again for the second
    // one.
    OpenMessageFile(*rs, dir, body);
    // Without a BodyPass the bytes are counted one by one: 6 for the two sequences plus CR and LF
    // give before + 8. Of those 6, F0, 9F and 93 are garbage, BB and D0 are box characters, and B0
    // is neither.
    CountBodyChars(rs->io.WorkFile, rs->analysis.stats);
    EXPECT_EQ(s.TotalChars, static_cast<std::int64_t>(before) + 8);
    EXPECT_EQ(s.GarbageChars, 3);
    EXPECT_EQ(s.BoxChars, 2);
  }
}

// A body and whether it is expected to be held, first with the UTF-8 setting off and then with it
// on.
struct BodyVerdict {
  const char* what;
  std::string body;
  bool held_cp437, held_utf8;
};

// Runs one body through analysis and hold rules and tells whether the exit code is the one for
// hold. Directory and run state are new for each call, so no counts or verdict carry over from the
// body before.
bool HeldFor(const std::string& body, bool utf8) {
  ScratchDir dir;
  auto rs = NewRunState();
  // A forwarding line and an empty line come before the body, as in a message that has already
  // passed through another mailbox.
  const std::string message = "R:261222/0930Z @:QQ0BBB $:4711_QQ9ZZZ\r\n\r\n" + body;
  OpenMessageFile(*rs, dir, message);
  // OpenMessageFile leaves WorkFile open for reading; it is closed here before AnalyseMessage is
  // given the channels.
  EXPECT_EQ(Close(rs->io.WorkFile), 0);
  Assign(rs->params.Type, "B");
  Assign(rs->params.Recipient, "ALL");
  // The order matters: the verdict is set to its starting state first, then the analysis gathers
  // the statistics, and the hold rules judge those last.
  InitVerdict(rs->analysis.verdict);
  AnalyseMessage(rs->params, false, rs->io, rs->analysis, AnalysisSettings{utf8, 0});
  ApplyHoldRules(rs->analysis.stats, rs->params, rs->analysis.swap, rs->analysis.verdict);
  return rs->analysis.verdict.ExitCode == kExitHold;
}

// Random bytes, or a 7PLUS part's lines (its code uses most bytes from 0x21
// up) without the marker line that would have accepted them.
std::string RandomBody(unsigned seed, bool seven_plus_lines) {
  // The seed is fixed and the C++ standard defines the output of mt19937 exactly, so each run and
  // each platform gets the same body and the expected verdicts stay stable.
  std::mt19937 gen(seed);
  std::string s;
  for (int line = 0; line < 40; ++line) {
    for (int i = 0; i < 64; ++i) {
      int c = static_cast<int>(gen() % 256);
      // The remainder runs from 0 to 222, so the bytes run from 0x21 to 0xFF, with no control
      // bytes below 0x21 and no spaces.
      if (seven_plus_lines) c = 0x21 + static_cast<int>(gen() % (256 - 0x21));
      // 0x1A is the end-of-file mark; its neighbour takes its place so that the body cannot end
      // early at a random byte.
      if (c == 0x1a) c = 0x1b;
      s += static_cast<char>(c);
    }
    // Only the 7PLUS form gets line ends, giving 40 lines of 64 bytes. The other form is one run
    // of 2560 bytes, where a CR or LF appears only by chance.
    if (seven_plus_lines) s += "\r\n";
  }
  return s;
}

TEST(FindUtf8Test, VerdictsOfBodiesUnderEachTextSetting) {
  // Russian, Greek and Czech are held in every encoding while the setting is off; turning it on
  // releases only their UTF-8 forms, and the older code pages stay held. The German text passes in
  // all its encodings because ü, ß and ö are its only letters outside ASCII. Random bytes and the
  // 7PLUS lines are held either way, so the setting does not let binary data through.
  const BodyVerdict cases[] = {
      {"Russian in UTF-8",
       "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xb2\xd1\x81\xd0\xb5\xd0\xbc! "
       "\xd0\x97\xd0\xb0\xd0\xb2\xd1\x82\xd1\x80\xd0\xb0 \xd0\xb2 "
       "\xd1\x81\xd1\x83\xd0\xb1\xd0\xb1\xd0\xbe\xd1\x82\xd1\x83 "
       "\xd0\xba\xd0\xbb\xd1\x83\xd0\xb1\xd0\xbd\xd0\xb0\xd1\x8f "
       "\xd1\x81\xd1\x82\xd0\xb0\xd0\xbd\xd1\x86\xd0\xb8\xd1\x8f "
       "\xd0\xb1\xd1\x83\xd0\xb4\xd0\xb5\xd1\x82 \xd0\xb2 \xd1\x8d\xd1\x84\xd0\xb8\xd1\x80\xd0\xb5 "
       "\xd1\x81 \xd0\xb4\xd0\xb5\xd0\xb2\xd1\x8f\xd1\x82\xd0\xb8 "
       "\xd1\x87\xd0\xb0\xd1\x81\xd0\xbe\xd0\xb2 \xd1\x83\xd1\x82\xd1\x80\xd0\xb0. 73!\x0d\x0a",
       true, false},
      {"Russian in CP1251",
       "\xcf\xf0\xe8\xe2\xe5\xf2 \xe2\xf1\xe5\xec! \xc7\xe0\xe2\xf2\xf0\xe0 \xe2 "
       "\xf1\xf3\xe1\xe1\xee\xf2\xf3 \xea\xeb\xf3\xe1\xed\xe0\xff \xf1\xf2\xe0\xed\xf6\xe8\xff "
       "\xe1\xf3\xe4\xe5\xf2 \xe2 \xfd\xf4\xe8\xf0\xe5 \xf1 \xe4\xe5\xe2\xff\xf2\xe8 "
       "\xf7\xe0\xf1\xee\xe2 \xf3\xf2\xf0\xe0. 73!\x0d\x0a",
       true, true},
      {"Russian in CP866",
       "\x8f\xe0\xa8\xa2\xa5\xe2 \xa2\xe1\xa5\xac! \x87\xa0\xa2\xe2\xe0\xa0 \xa2 "
       "\xe1\xe3\xa1\xa1\xae\xe2\xe3 \xaa\xab\xe3\xa1\xad\xa0\xef \xe1\xe2\xa0\xad\xe6\xa8\xef "
       "\xa1\xe3\xa4\xa5\xe2 \xa2 \xed\xe4\xa8\xe0\xa5 \xe1 \xa4\xa5\xa2\xef\xe2\xa8 "
       "\xe7\xa0\xe1\xae\xa2 \xe3\xe2\xe0\xa0. 73!\x0d\x0a",
       true, true},
      {"Greek in UTF-8",
       "\xce\x93\xce\xb5\xce\xb9\xce\xb1 \xcf\x83\xce\xb1\xcf\x82! \xce\x9f "
       "\xcf\x83\xcf\x84\xce\xb1\xce\xb8\xce\xbc\xcf\x8c\xcf\x82 \xcf\x84\xce\xbf\xcf\x85 "
       "\xcf\x83\xcf\x85\xce\xbb\xce\xbb\xcf\x8c\xce\xb3\xce\xbf\xcf\x85 \xce\xb8\xce\xb1 "
       "\xce\xb5\xce\xaf\xce\xbd\xce\xb1\xce\xb9 \xcf\x83\xcf\x84\xce\xbf\xce\xbd "
       "\xce\xb1\xce\xad\xcf\x81\xce\xb1 \xcf\x84\xce\xbf "
       "\xce\xa3\xce\xac\xce\xb2\xce\xb2\xce\xb1\xcf\x84\xce\xbf \xce\xb1\xcf\x80\xcf\x8c "
       "\xcf\x84\xce\xb9\xcf\x82 \xce\xb5\xce\xbd\xce\xbd\xce\xad\xce\xb1 \xcf\x84\xce\xbf "
       "\xcf\x80\xcf\x81\xcf\x89\xce\xaf.\x0d\x0a",
       true, false},
      {"Greek in ISO8859-7",
       "\xc3\xe5\xe9\xe1 \xf3\xe1\xf2! \xcf \xf3\xf4\xe1\xe8\xec\xfc\xf2 \xf4\xef\xf5 "
       "\xf3\xf5\xeb\xeb\xfc\xe3\xef\xf5 \xe8\xe1 \xe5\xdf\xed\xe1\xe9 \xf3\xf4\xef\xed "
       "\xe1\xdd\xf1\xe1 \xf4\xef \xd3\xdc\xe2\xe2\xe1\xf4\xef \xe1\xf0\xfc \xf4\xe9\xf2 "
       "\xe5\xed\xed\xdd\xe1 \xf4\xef \xf0\xf1\xf9\xdf.\x0d\x0a",
       true, true},
      {"Greek in CP737",
       "\x82\x9c\xa0\x98 \xa9\x98\xaa! \x8e \xa9\xab\x98\x9f\xa3\xe6\xaa \xab\xa6\xac "
       "\xa9\xac\xa2\xa2\xe6\x9a\xa6\xac \x9f\x98 \x9c\xe5\xa4\x98\xa0 \xa9\xab\xa6\xa4 "
       "\x98\xe2\xa8\x98 \xab\xa6 \x91\xe1\x99\x99\x98\xab\xa6 \x98\xa7\xe6 \xab\xa0\xaa "
       "\x9c\xa4\xa4\xe2\x98 \xab\xa6 \xa7\xa8\xe0\xe5.\x0d\x0a",
       true, true},
      {"Czech in UTF-8",
       "P\xc5\x99\xc3\xadli\xc5\xa1 \xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd k\xc5\xaf\xc5\x88 "
       "\xc3\xbap\xc4\x9bl \xc4\x8f\xc3\xa1"
       "belsk\xc3\xa9 \xc3\xb3"
       "dy. Klubov\xc3\xa1 stanice bude v sobotu vys\xc3\xadlat od dev\xc3\xadti.\x0d\x0a",
       true, false},
      {"Czech in ISO8859-2",
       "P\xf8\xedli\xb9 \xbelu\xbbou\xe8k\xfd k\xf9\xf2 \xfap\xecl \xef\xe1"
       "belsk\xe9 \xf3"
       "dy. Klubov\xe1 stanice bude v sobotu vys\xedlat od dev\xedti.\x0d\x0a",
       true, true},
      {"Czech in CP852",
       "P\xfd\xa1li\xe7 \xa7lu\x9cou\x9fk\xec k\x85\xe5 \xa3p\xd8l \xd4\xa0"
       "belsk\x82 \xa2"
       "dy. Klubov\xa0 stanice bude v sobotu vys\xa1lat od dev\xa1ti.\x0d\x0a",
       true, true},
      {"German in UTF-8",
       "Gr\xc3\xbc\xc3\x9f"
       "e an alle! Die Clubstation ist am Samstag ab neun Uhr in der Luft. Sch\xc3\xb6ne "
       "Feiertage.\x0d\x0a",
       false, false},
      {"German in CP437",
       "Gr\x81\xe1"
       "e an alle! Die Clubstation ist am Samstag ab neun Uhr in der Luft. Sch\x94ne "
       "Feiertage.\x0d\x0a",
       false, false},
      {"German in ISO8859-1",
       "Gr\xfc\xdf"
       "e an alle! Die Clubstation ist am Samstag ab neun Uhr in der Luft. Sch\xf6ne "
       "Feiertage.\x0d\x0a",
       false, false},
      {"random bytes", RandomBody(1, false), true, true},
      {"more random bytes", RandomBody(2, false), true, true},
      {"a 7PLUS part without its marker line", RandomBody(3, true), true, true},
  };
  for (const BodyVerdict& c : cases) {
    SCOPED_TRACE(c.what);
    // Both settings are checked for every body, and the label after each tells which of the two
    // failed.
    EXPECT_EQ(HeldFor(c.body, false), c.held_cp437) << "cp437";
    EXPECT_EQ(HeldFor(c.body, true), c.held_utf8) << "utf-8";
  }
}

}  // namespace
}  // namespace msgsieve
