/*
 * Reads the start of a message line by line, with the phase in HeaderScan deciding what each line
 * means and whether another is wanted. Finding out whether a sender block follows costs one line
 * of look-ahead, so ScanHeader goes back when that line turns out to be body text. The optional
 * log is filled during the first pass only.
 */
#include "analysis/scan_header.h"

#include "analysis/find_seven_plus.h"
#include "base/checked_io.h"
#include "base/io_error.h"
#include "host/fbb_host.h"
#include "host/file_exists.h"

namespace msgsieve {

bool TakeHeaderLine(HeaderScan& scan, std::string_view line) {
  switch (scan.phase) {
    case HeaderPhase::kRLines:
      if (IsRLine(line)) {
        ++scan.RLineCount;
        return true;
      }
      scan.phase = HeaderPhase::kAfterBlock;
      return true;
    case HeaderPhase::kAfterBlock:
      if (line.substr(0, 5) == "From:") {
        scan.phase = HeaderPhase::kSender;
        return true;
      }
      scan.body_at_separator = true;
      scan.phase = HeaderPhase::kDone;
      return false;
    case HeaderPhase::kSender:
    case HeaderPhase::kDone:
      scan.phase = HeaderPhase::kDone;
      return false;
  }
  return false;
}

void ScanHeader(TextFile& work, Text255& line, MailStats& s, TextFile* rlines_log) {
  if (rlines_log != nullptr) {
    BindFbbFile(*rlines_log, kRLinesFileName);
    EndRunOnError(FbbFileExists(kRLinesFileName) ? OpenAppend(*rlines_log) : Create(*rlines_log),
                  CheckSite::kRLinesOpen);
  }
  s.GarbageChars = 0;
  s.GarbagePct = 0;
  s.SevenPlus = false;

  HeaderScan scan;
  bool more;
  do {
    CheckedReadLine(work, line, CheckSite::kHeaderRead);
    // The phase is tested too, so an "R:" line that follows the separator is not logged as a
    // header line.
    const bool r_line = scan.phase == HeaderPhase::kRLines && IsRLine(line);
    more = TakeHeaderLine(scan, line);
    // Every line read begins a line of the file: the body pass need not
    // look at these again for a 7PLUS marker.
    if (IsMarkerLine(line)) s.SevenPlus = true;
    if (r_line && rlines_log != nullptr) {
      EndRunOnError(WriteLine(*rlines_log, line), CheckSite::kRLinesWrite);
    }
  } while (more && !CheckedAtEnd(work, CheckSite::kHeaderRead));
  s.RLineCount = scan.RLineCount;

  // With two R: lines, an empty separator and then "Hello", the skip reads two lines and the next
  // read gives the separator. If input ends right after the separator, the flag stays false and
  // the file stays at its end.
  if (scan.body_at_separator) {
    EndRunOnError(RewindRead(work), CheckSite::kHeaderRewind);
    for (std::int64_t i = 0; i < scan.RLineCount; ++i) {
      CheckedReadLine(work, line, CheckSite::kHeaderRead);
    }
  }

  if (rlines_log != nullptr) {
    EndRunOnError(WriteLine(*rlines_log, ""), CheckSite::kRLinesWrite);
    EndRunOnError(Close(*rlines_log), CheckSite::kRLinesClose);
  }
}

}  // namespace msgsieve
