// What the analysis of a message finds: counters and flags, the BID of each
// R: line, the outcome of comparing the BIDs, and the verdict they give.
//
// The counters are 64-bit so that a body of any size is counted and judged
// exactly; nothing wraps.
#ifndef MSGSIEVE_ANALYSIS_MAIL_STATS_H_
#define MSGSIEVE_ANALYSIS_MAIL_STATS_H_

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "host/verdict.h"

namespace msgsieve {

// A line of the header block begins with "R:", exact and case-sensitive.
inline bool IsRLine(std::string_view line) {
  return line.size() >= 2 && line[0] == 'R' && line[1] == ':';
}

struct MailStats {
  std::int64_t MsgSize = 0;     // bytes in the message file
  std::int64_t RLineCount = 0;  // lines in the header block
  bool SevenPlus = false;       // a 7PLUS marker line was found
  std::int64_t TotalChars = 0;
  std::int64_t GarbageChars = 0;
  std::int64_t BoxChars = 0;
  std::int64_t CRChars = 0;
  std::int64_t LFChars = 0;
  std::int64_t AllChars = 0;  // TotalChars less CR, LF and box drawing
  // Not the run's length: the adjacent pairs of "t" in the run of "t" that
  // ends the body, its length less one (0 when there is no "t" there).
  std::int64_t TRun = 0;
  std::uint8_t GarbagePct = 0;
  bool OnlyCrLf = false;
};

// The BIDs of the first 100 header lines; later header lines are counted but
// give no BID. Slot n belongs to the n-th R: line; an empty slot means that
// line carries no BID. The extraction keeps at most 13 characters.
inline constexpr int kBidSlots = 100;
inline constexpr int kMaxBidLength = 13;
inline constexpr std::uint8_t kNoSwapIndex = 32;

struct BidTable {
  BoundedString<kMaxBidLength> Slots[kBidSlots];
};

inline BoundedString<kMaxBidLength>& BidSlot(BidTable& t, int n) {
  return t.Slots[n - 1];
}
inline const BoundedString<kMaxBidLength>& BidSlot(const BidTable& t, int n) {
  return t.Slots[n - 1];
}

struct SwapResult {
  std::uint8_t SwapAt = 0;  // slot of BID #1 when a swap was found, else 0
  std::uint8_t Bid1Idx = kNoSwapIndex;
  std::uint8_t Bid2Idx = kNoSwapIndex;
};

// Everything the analysis of one message gives, for the hold rules and the
// reports.
struct MessageAnalysis {
  MailStats stats;
  BidTable bids;
  SwapResult swap;
  Verdict verdict;
};

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_MAIL_STATS_H_
