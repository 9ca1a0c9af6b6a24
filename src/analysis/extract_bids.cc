/*
 * Rereads the R: lines that open the message, cuts one BID from each into the slot with that
 * line's number, then compares the filled slots for a swap.
 */
#include "analysis/extract_bids.h"

#include "base/checked_io.h"
#include "base/io_error.h"

namespace msgsieve {

void ExtractBid(std::string_view line, BoundedString<kMaxBidLength>& slot) {
  slot.length = 0;
  int d = Find("$", line);
  if (d == 0) return;
  for (std::size_t k = 1; k <= 13; ++k) {
    // With "$" at position 3, k = 1 gives at = 4, which is line[3], the character after it.
    std::size_t at = static_cast<std::size_t>(d) + k;  // position, from 1
    if (at > line.size()) break;
    char c = line[at - 1];
    if (c == ':') continue;
    if (c == ' ' || c == '{') break;
    slot.chars[slot.length++] = c;
  }
  UpcaseText(slot);
}

SwapResult FindSwap(const BidTable& bids) {
  SwapResult r;
  int first = 0;
  for (int i = 1; i <= kBidSlots && first == 0; ++i) {
    if (!BidSlot(bids, i).Empty()) first = i;
  }
  if (first == 0) return r;
  for (int j = first + 1; j <= kBidSlots; ++j) {
    const auto& slot = BidSlot(bids, j);
    // Slots holding A, empty, A, B pass j = 2 and 3 and give Bid1Idx 1, Bid2Idx 4.
    if (!slot.Empty() && !Equal(slot, BidSlot(bids, first))) {
      r.SwapAt = static_cast<std::uint8_t>(first);
      r.Bid1Idx = static_cast<std::uint8_t>(first);
      r.Bid2Idx = static_cast<std::uint8_t>(j);
      break;
    }
  }
  return r;
}

void ExtractBids(TextFile& work, Text255& line, BidTable& bids, SwapResult& swap) {
  EndRunOnError(RewindRead(work), CheckSite::kBidsRewind);
  for (auto& slot : bids.Slots) slot.length = 0;
  std::int64_t n = 0;
  do {
    CheckedReadLine(work, line, CheckSite::kBidsRead);
    if (!IsRLine(line)) break;
    ++n;
    // Lines without a BID use up a number too; lines past kBidSlots are read but not stored.
    if (n <= kBidSlots) ExtractBid(line, BidSlot(bids, static_cast<int>(n)));
  } while (!CheckedAtEnd(work, CheckSite::kBidsRead));
  swap = FindSwap(bids);
}

}  // namespace msgsieve
