// BID extraction and swap check.
//
// Each R: line of the header block may carry the message's BID after its
// first "$": up to 13 positions are looked at, a ":" is dropped but uses its
// position, a blank, a "{" or the end of the line ends it, and the BID is
// upper-cased. BID #1 is the first non-empty slot; a later slot with another
// BID is a swap. Only the first 100 R: lines have a slot.
#ifndef MSGSIEVE_ANALYSIS_EXTRACT_BIDS_H_
#define MSGSIEVE_ANALYSIS_EXTRACT_BIDS_H_

#include <string_view>

#include "analysis/mail_stats.h"
#include "base/bounded_string.h"
#include "base/text_file.h"

namespace msgsieve {

// Upper-cases the letters a to z of s in place.
template <std::size_t N>
void UpcaseText(BoundedString<N>& s) {
  for (std::size_t i = 0; i < s.length; ++i) s.chars[i] = ToUpper(s.chars[i]);
}

// The BID of one R: line (as read, at most 255 characters), upper-cased.
void ExtractBid(std::string_view line, BoundedString<kMaxBidLength>& slot);

// Compares the slots: the first pair of differing BIDs, or no swap.
SwapResult FindSwap(const BidTable& bids);

// Rewinds work itself and reads the header block through line; fills bids
// and swap.
void ExtractBids(TextFile& work, Text255& line, BidTable& bids, SwapResult& swap);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_EXTRACT_BIDS_H_
