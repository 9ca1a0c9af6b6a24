// The verdict of a filter run: the exit code for FBB and the reasons to hold.
//
// Slot 1 holds the no-error entry; slots 2 to ErrorCount the reasons in the
// order they were added. Each of the four reasons is added at most once, so
// ErrorCount never exceeds 5. ClearHold accepts the message again but keeps
// the reasons, so an accepted message can still show them in its summary.
#ifndef MSGSIEVE_HOST_VERDICT_H_
#define MSGSIEVE_HOST_VERDICT_H_

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"

namespace msgsieve {

inline constexpr int kExitAccept = 0;
inline constexpr int kExitHold = 3;
// FBB reads its filter's exit status as a verdict: 1 kills the message, 2
// archives it (forwarding cleared, the BID kept, so later copies are
// refused), 3 holds it, 127 stops every later filter call, anything else
// accepts it. A filter run whose failure carries one of the numbers 1 to 3
// before a hold verdict ends with kExitAccept instead, as when a filter
// fails; after a hold verdict every failure ends with kExitHold.
inline constexpr int kFirstFbbVerdictError = 1;
inline constexpr int kLastFbbVerdictError = 3;
inline constexpr int kErrorSlots = 6;

struct ErrorEntry {
  BoundedString<40> Text;
  BoundedString<40> Tag;
};

struct ErrorList {
  std::uint8_t ErrorCount = 0;
  ErrorEntry Entries[kErrorSlots];  // slot k is Entries[k - 1]
};

struct Verdict {
  std::int16_t ExitCode = kExitAccept;
  ErrorList Errors;
};

// The slot numbered k (1 to 6).
inline ErrorEntry& Slot(Verdict& v, int k) {
  return v.Errors.Entries[k - 1];
}
inline const ErrorEntry& Slot(const Verdict& v, int k) {
  return v.Errors.Entries[k - 1];
}

// The reasons to hold.
inline constexpr std::string_view kNoErrorText = "*** No Error Occured";
inline constexpr std::string_view kNoErrorTag = "No Error";
inline constexpr std::string_view kGarbageText = "*** Mail Contains Garbage!";
inline constexpr std::string_view kGarbageTag = "Garbage";
inline constexpr std::string_view kTRunText = "*** Mail contains a lot of ttttt's !";
inline constexpr std::string_view kTRunTag = "tttt";
inline constexpr std::string_view kCrLfText = "*** Mail contains only CR and LF!";
inline constexpr std::string_view kCrLfTag = "CR+LF";
inline constexpr std::string_view kSwapText = "*** BID is Swapped";
inline constexpr std::string_view kSwapTag = "BID";

void InitVerdict(Verdict& v);
void AddHoldReason(Verdict& v, std::string_view text, std::string_view tag);
void ClearHold(Verdict& v);
void FinalizeVerdict(Verdict& v);

}  // namespace msgsieve

#endif  // MSGSIEVE_HOST_VERDICT_H_
