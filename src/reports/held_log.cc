#include "reports/held_log.h"

#include "host/fbb_host.h"
#include "host/file_exists.h"

namespace msgsieve {

bool LogHoldsNothing(TextFile& log, CheckSite open, CheckSite read, CheckSite close) {
  EndRunOnError(OpenRead(log), open);
  bool nothing = false;
  EndRunOnError(OnlyEndMarks(log, &nothing), read);
  EndRunOnError(Close(log), close);
  return nothing;
}

void AppendHeldLog(const MessageParams& p, const MessageAnalysis& a, const ReportRow& row,
                   TextFile& log) {
  constexpr CheckSite kWrite = CheckSite::kHeldLogWrite;
  // A log that holds nothing (0 bytes, or only bytes 26) has lost its start
  // line (a failed first write, a killed run): it counts as missing and is
  // made again with its start line, or every report would take the first
  // record's first line for the start line. Mostly the log is there under
  // its upper-case name: one open takes it for appending and its last bytes
  // tell whether it holds nothing. Else it is looked up as before.
  BindUpperFbbFile(log, kHeldLogFileName);
  bool opened = false, missing = false;
  EndRunOnError(OpenAppendIfRegular(log, &opened, &missing), CheckSite::kHeldLogOpen);
  if (!opened) {
    BindFbbFile(log, kHeldLogFileName);
    missing = !FbbFileExists(kHeldLogFileName) ||
              LogHoldsNothing(log, CheckSite::kHeldLogRead, CheckSite::kHeldLogRead,
                              CheckSite::kHeldLogRead);
    EndRunOnError(missing ? Create(log) : OpenAppend(log), CheckSite::kHeldLogOpen);
  }
  // The record goes to the log with one write, and a failed write (a full
  // disk, a quota, the file-size limit) cuts the log back to its length
  // before it: the log never ends inside a record.
  BeginWhole(log);
  if (missing) EndRunOnError(WriteLine(log, kFilterStartLine), kWrite);
  Text255 size_text;
  EndRunOnError(WriteHeldLogRecord(log, MakeHeldLogRecord(p, a, row, size_text)), kWrite);
  EndRunOnError(EndWhole(log), kWrite);
  EndRunOnError(Close(log), CheckSite::kHeldLogClose);
}

void WriteDateLine(TextFile& out, const ClockReading& clock, CheckSite site) {
  auto two_digits = [&](std::uint16_t v, std::string_view after) {
    if (v < 10) EndRunOnError(Write(out, "0"), site);
    EndRunOnError(WriteInt(out, v), site);
    EndRunOnError(Write(out, after), site);
  };
  EndRunOnError(WriteInt(out, clock.Year), site);
  EndRunOnError(Write(out, "-"), site);
  two_digits(clock.Month, "-");
  two_digits(clock.Day, ", ");
  two_digits(clock.Hour, ".");
  two_digits(clock.Minute, ".");
  two_digits(clock.Second, "");
  EndRunOnError(EndLine(out), site);
}

}  // namespace msgsieve
