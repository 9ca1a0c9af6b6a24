#include "analysis/count_body_chars.h"

#include <cstring>

#include "analysis/char_classes.h"
#include "analysis/find_seven_plus.h"
#include "analysis/utf8_chars.h"
#include "base/dos_files.h"
#include "base/io_error.h"

namespace msgsieve {

namespace {

// The body length from which the pass asks for the widest vectors.
constexpr std::int64_t kWideScanFrom = 1 << 20;

// Length of the run of "t" that ends p[0, n), joined to the run before it
// when all of p[0, n) is "t".
std::int64_t TrailingTs(const unsigned char* p, std::size_t n, std::int64_t run_before) {
  std::size_t k = n;
  while (k > 0 && p[k - 1] == 't') --k;
  return k == 0 ? run_before + static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n - k);
}

bool IsLineEndByte(unsigned char c) {
  return c == '\r' || c == '\n';
}

// The end of what was counted so far: the run of "t" that ends it, or, when
// it ends in CR and LF bytes, the run of "t" before them and those bytes
// (how many, up to 3, and the last two).
struct CountedEnd {
  std::int64_t t_run = 0;
  std::int64_t t_run_before_line_ends = 0;
  std::size_t line_end_bytes = 0;
  unsigned char last = 0, before_last = 0;
};

void TakeBlock(CountedEnd& e, const unsigned char* p, std::size_t n) {
  if (n == 0) return;
  std::size_t ends = 0;
  while (ends < n && IsLineEndByte(p[n - 1 - ends])) ++ends;
  if (ends < n) {
    const std::int64_t t_run = TrailingTs(p, n - ends, e.line_end_bytes > 0 ? 0 : e.t_run);
    e.line_end_bytes = 0;
    if (ends == 0) {
      e.t_run = t_run;
      return;
    }
    e.t_run_before_line_ends = t_run;
  } else if (e.line_end_bytes == 0) {
    e.t_run_before_line_ends = e.t_run;
  }
  e.t_run = 0;
  e.line_end_bytes = e.line_end_bytes + ends < 3 ? e.line_end_bytes + ends : 3;
  e.before_last = n >= 2 ? p[n - 2] : e.last;
  e.last = p[n - 1];
}

// The run of "t" that decides TRun. FBB stores every message with a line end
// after its last line, so the text's final line end (CR LF, a lone CR or a
// lone LF) is disregarded; any other line end breaks the run.
std::int64_t DecidingTRun(const CountedEnd& e) {
  const bool final_line_end =
      e.line_end_bytes == 1 || (e.line_end_bytes == 2 && e.before_last == '\r' && e.last == '\n');
  return final_line_end ? e.t_run_before_line_ends : e.t_run;
}

}  // namespace

void CountBodyChars(TextFile& work, MailStats& s, const BodyPass& pass) {
  ClassCounts counts;
  std::int64_t total = 0;
  CountedEnd end;
  Utf8Pending utf8_pending;
  Utf8Found utf8;
  MarkerSearch markers;
  bool search = pass.find_marker;
  bool first = true;
  // Wider vectors pay for asking the processor only on a long body.
  const ScanWidth width = OpenedSize(work) >= kWideScanFrom ? BestScanWidth() : ScanWidth::kNarrow;

  for (;;) {
    // While the marker search goes on, each window holds a marker's length
    // beyond the starts it decides (the rest waits for the next window).
    std::string_view window;
    EndRunOnError(search ? PeekAtLeast(work, kLongestMarker, &window) : PeekBuffered(work, &window),
                  CheckSite::kBodyRead);
    const auto* p = reinterpret_cast<const unsigned char*>(window.data());
    const std::size_t n = window.size();
    if (n == 0) {
      // A count that begins at the physical end reads the end-of-file
      // character: one garbage character.
      if (first) {
        const unsigned char eof_char = kEndOfFileMark;
        CountClassesPlain(&eof_char, 1, counts);
        TakeBlock(end, &eof_char, 1);
        total = 1;
      }
      break;
    }
    std::size_t m = 0;
    bool eof = false;
    if (first && p[0] == kEndOfFileMark) {
      // The first character is counted before the end is tested, so a 26
      // there is counted and passed; the marker search ends at it all the
      // same.
      search = false;
      m = 1;
      CountClassesPlain(p, m, counts);
    } else {
      const std::size_t limit = search ? MarkerWindowEnd(n, n, false) : n;
      const BlockScan block = ScanBlock(p, n, limit, search, counts, width);
      m = block.counted;
      eof = block.end_mark;
      if (search) {
        const char* w = window.data();
        if (FindMarker(w, n, block.marker_from, m, markers) < m) {
          s.SevenPlus = true;
          search = false;
        } else {
          PassMarkerWindow(markers, w, m);
        }
      }
    }
    if (pass.utf8_text) FindUtf8(p, m, utf8_pending, utf8);
    TakeBlock(end, p, m);
    total += static_cast<std::int64_t>(m);
    Advance(work, m);
    first = false;
    if (eof) break;  // a 26 is next: the end of the text
  }

  // A UTF-8 sequence is one ordinary character: its bytes leave the
  // counters they were counted in, and one stays in TotalChars.
  s.TotalChars = total - static_cast<std::int64_t>(utf8.bytes - utf8.sequences);
  s.GarbageChars = static_cast<std::int64_t>(counts.garbage - utf8.garbage);
  s.BoxChars = static_cast<std::int64_t>(counts.box - utf8.box);
  s.CRChars = static_cast<std::int64_t>(counts.cr);
  s.LFChars = static_cast<std::int64_t>(counts.lf);
  const std::int64_t t_run = DecidingTRun(end);
  s.TRun = t_run > 0 ? t_run - 1 : 0;
  s.AllChars = s.TotalChars - s.CRChars - s.LFChars - s.BoxChars;
}

}  // namespace msgsieve
