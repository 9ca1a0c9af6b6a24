// The held-mail log "c:\FBB\HELDLOG.REP".
//
// A start line, then ten lines per held message, oldest first: number, type,
// 7PLUS mark, size, recipient, an empty reserved line, sender, BID #1, BID #2
// and the reason tags of the summary row. A filter run that creates the log
// starts it with "0000-00-00, 00.00.00"; a report run with its date line.
#ifndef MSGSIEVE_REPORTS_HELD_LOG_H_
#define MSGSIEVE_REPORTS_HELD_LOG_H_

#include <string_view>

#include "core/clock.h"
#include "core/io_error.h"

namespace msgsieve {

struct RunState;
struct TextFile;

inline constexpr std::string_view kFilterStartLine = "0000-00-00, 00.00.00";
inline constexpr int kRecordLines = 10;

// Appends the record of the current message; WorkFile is closed before and
// after.
void AppendHeldLog(RunState& rs);

// Writes "YYYY-MM-DD, HH.MM.SS" of clock and ends the line.
void WriteDateLine(TextFile& out, const ClockReading& clock, CheckSite site);

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_HELD_LOG_H_
