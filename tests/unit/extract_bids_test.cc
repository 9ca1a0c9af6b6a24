/*
 * Pins down how a BID is cut out of one R: line and how a pass over a whole message fills the slot
 * table and looks for a swap. ExtractBid is tried on single strings; ExtractBids reads a message
 * file through WorkFile and LineBuffer and leaves its results in bids and swap. Slots are numbered
 * from 1 by R: line, so a line without a BID still uses up its number. The pass ends with the
 * first line that is not an R: line.
 */
#include "analysis/extract_bids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace msgsieve {
namespace {

using testing::CrLf;
using testing::NewRunState;
using testing::OpenMessageFile;
using testing::ScratchDir;

struct BidCase {
  std::string line;
  std::string bid;
};

TEST(ExtractBidTest, TakesUpToThirteenPositionsAfterTheFirstDollar) {
  // The limit counts positions after the "$", not characters kept: in "$ABCDEF:GHIJKLMN" the colon
  // is position 7 and L is position 13, so 12 letters remain.
  const BidCase cases[] = {
      {"R:950101/1200z @:QQ9ZZZ", ""},            // no "$"
      {"R:x $:4711_QQ9ZZZ rest", "4711_QQ9ZZZ"},  // the usual form
      {"R:x $", ""},                              // "$" at the end
      {"R:x $:", ""},                             // only the colon
      {"R:x $ 4711", ""},                         // a blank at once
      {"R:x ${4711", ""},                         // a "{" at once
      {"R:x $:ABCDEFGHIJKLMN", "ABCDEFGHIJKL"},   // the colon uses position 1
      {"R:x $ABCDEFGHIJKLMN", "ABCDEFGHIJKLM"},   // no colon: 13 kept
      {"R:x $ABCDEF:GHIJKLMN", "ABCDEFGHIJKL"},   // colon inside: dropped, counted
      {"R:x $:A:B::C", "ABC"},                    // every colon dropped
      {"R:x $:4711{QQ9ZZZ}", "4711"},             // "{" ends it
      {"R:x $:47 11", "47"},                      // a blank ends it
      {"R:x $:47\t11", "47\t11"},                 // a tab is taken
      {"R:x $y $:4711", "Y"},                     // only the first "$" counts
      {"R:x $:abc_qq9zzz", "ABC_QQ9ZZZ"},         // upper-cased
      {"R:x $:\x84\x94z\xe0", "\x84\x94Z\xe0"},   // non-ASCII not folded
  };
  for (const BidCase& c : cases) {
    // Starting from a filled slot makes the cases that expect "" prove that ExtractBid clears it.
    BoundedString<kMaxBidLength> slot = Make<kMaxBidLength>("stale");
    ExtractBid(c.line, slot);
    EXPECT_EQ(slot.View(), c.bid) << c.line;
  }
}

struct SwapCase {
  const char* what;
  std::vector<std::string> lines;
  int swap_at, bid1, bid2;
};

TEST(ExtractBidsTest, SwapSearchFindsTheFirstDifferingPair) {
  // Both indexes are 32 when no pair is found. In A A B slots 1 and 2 are equal, so the first pair
  // that differs is 1 and 3. In the last case "R:" and 253 letters make 255 characters, so the "$"
  // is character 256; slot 1 stays empty and A has no partner.
  const SwapCase cases[] = {
      {"no R: line", {"Text"}, 0, 32, 32},
      {"one BID", {"R: $:A1", "Text"}, 0, 32, 32},
      {"case only differs", {"R: $:abc", "R: $:ABC", "Text"}, 0, 32, 32},
      {"a line without BID takes no part", {"R: $:A1", "R: no bid", "Text"}, 0, 32, 32},
      {"A A B", {"R: $:A", "R: $:A", "R: $:B", "Text"}, 1, 1, 3},
      {"none, A, B", {"R: none", "R: $:A", "R: $:B", "Text"}, 2, 2, 3},
      {"A B C", {"R: $:A", "R: $:B", "R: $:C", "Text"}, 1, 1, 2},
      {"non-ASCII case differs", {"R: $:\x84x", "R: $:\x8ex", "Text"}, 1, 1, 2},
      {"R: line after a non-R: line", {"R: $:A", "Text", "R: $:B"}, 0, 32, 32},
      {"a $ past character 255 is not seen",
       {"R:" + std::string(253, 'x') + "$:B", "R: $:A", ""},
       0,
       32,
       32},
  };
  for (const SwapCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    auto rs = NewRunState();
    OpenMessageFile(*rs, dir, CrLf(c.lines));
    ExtractBids(rs->io.WorkFile, rs->io.LineBuffer, rs->analysis.bids, rs->analysis.swap);
    EXPECT_EQ(rs->analysis.swap.SwapAt, c.swap_at);
    EXPECT_EQ(rs->analysis.swap.Bid1Idx, c.bid1);
    EXPECT_EQ(rs->analysis.swap.Bid2Idx, c.bid2);
  }
}

TEST(ExtractBidsTest, FillsOneSlotPerRLineAndRewindsItself) {
  ScratchDir dir;
  auto rs = NewRunState();
  OpenMessageFile(*rs, dir, CrLf({"R: $:a1", "R: none", "R: $:B2", "", "next"}));
  // Leftovers of a read before the pass and of an earlier table.
  ASSERT_EQ(ReadLine(rs->io.WorkFile, rs->io.LineBuffer), 0);
  Assign(BidSlot(rs->analysis.bids, 5), "OLD");
  // The read above has already taken the first line, so A1 in slot 1 shows the rewind, and the
  // empty slot 5 shows that slots past the last R: line are cleared too.
  ExtractBids(rs->io.WorkFile, rs->io.LineBuffer, rs->analysis.bids, rs->analysis.swap);
  EXPECT_EQ(BidSlot(rs->analysis.bids, 1).View(), "A1");
  EXPECT_EQ(BidSlot(rs->analysis.bids, 2).View(), "");
  EXPECT_EQ(BidSlot(rs->analysis.bids, 3).View(), "B2");
  EXPECT_EQ(BidSlot(rs->analysis.bids, 5).View(), "");
  // The separator line is consumed.
  ASSERT_EQ(ReadLine(rs->io.WorkFile, rs->io.LineBuffer), 0);
  EXPECT_EQ(rs->io.LineBuffer.View(), "next");
}

TEST(ExtractBidsTest, OnlyTheFirstHundredRLinesGiveABid) {
  for (int differing : {100, 101}) {
    SCOPED_TRACE(differing);
    std::vector<std::string> lines;
    for (int n = 1; n <= 150; ++n) lines.push_back(n == differing ? "R: $:B" : "R: $:A");
    lines.push_back("Text");
    ScratchDir dir;
    auto rs = NewRunState();
    OpenMessageFile(*rs, dir, CrLf(lines));
    ExtractBids(rs->io.WorkFile, rs->io.LineBuffer, rs->analysis.bids, rs->analysis.swap);
    if (differing <= kBidSlots) {
      EXPECT_EQ(rs->analysis.swap.SwapAt, 1);
      EXPECT_EQ(rs->analysis.swap.Bid2Idx, differing);
    } else {
      EXPECT_EQ(rs->analysis.swap.SwapAt, 0);
    }
  }
}

}  // namespace
}  // namespace msgsieve
