#include "host/verdict.h"

namespace msgsieve {

void InitVerdict(Verdict& v) {
  for (ErrorEntry& e : v.Errors.Entries) {
    Assign(e.Text, "");
    Assign(e.Tag, "");
  }
  v.Errors.ErrorCount = 1;
  Assign(Slot(v, 1).Text, kNoErrorText);
  Assign(Slot(v, 1).Tag, kNoErrorTag);
  v.ExitCode = kExitAccept;
}

void AddHoldReason(Verdict& v, std::string_view text, std::string_view tag) {
  // Only four reasons exist and each is added once; the last slot is a guard.
  if (v.Errors.ErrorCount >= kErrorSlots) return;
  v.ExitCode = kExitHold;
  ++v.Errors.ErrorCount;
  Assign(Slot(v, v.Errors.ErrorCount).Text, text);
  Assign(Slot(v, v.Errors.ErrorCount).Tag, tag);
}

void ClearHold(Verdict& v) {
  v.ExitCode = kExitAccept;
}

void FinalizeVerdict(Verdict& v) {
  if (v.Errors.ErrorCount > 1) Assign(Slot(v, 1).Text, "");
}

}  // namespace msgsieve
