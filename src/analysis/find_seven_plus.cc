#include "analysis/find_seven_plus.h"

#include <cstring>
#include <string_view>

#include "base/byte_vectors.h"
#include "base/dos_files.h"
#include "base/io_error.h"

namespace msgsieve {

namespace {

constexpr std::string_view kSevenPlusMarker = " go_7+";
constexpr std::string_view kTextMarker = " go_text.";
// Both markers begin with these four characters.
constexpr char kCommonStart[] = " go_";

// True when a line that begins at p (n bytes known from there) begins with
// a marker. No marker holds a CR or a 26, so comparing the raw bytes also
// tells that the line is long enough.
bool MarkerAt(const char* p, std::size_t n) {
  std::string_view s(p, n < kLongestMarker ? n : kLongestMarker);
  return s.substr(0, 6) == kSevenPlusMarker || s == kTextMarker;
}

// Lines begin where the scan begins, after a CR, and after the LF that
// directly follows a CR. before1 and before2 are the two bytes before w[0].
bool BeginsLine(const char* w, std::size_t i, int before1, int before2) {
  int b1 = i >= 1 ? w[i - 1] : before1;
  int b2 = i >= 2 ? w[i - 2] : (i == 1 ? before1 : before2);
  return b1 == kScanStart || b1 == '\r' || (b1 == '\n' && b2 == '\r');
}

#if MSGSIEVE_BYTE_VECTORS

// All ones in each lane where a blank stands at p + lane and an underscore
// three bytes after it.
inline Bytes Hits(const char* p) {
  const Bytes blank = SplatBytes(' ');
  const Bytes underscore = SplatBytes('_');
  return (Bytes)(LoadBytes(p) == blank) & (Bytes)(LoadBytes(p + 3) == underscore);
}

// Index of the first " go_" that begins in w[from, m), or m; m + 3 <= n.
// Blocks of 64 starts without a blank and an underscore in the right places
// are passed over whole; the others are compared start by start.
std::size_t FindCommonStart(const char* w, std::size_t from, std::size_t m) {
  std::size_t i = from;
  for (; i + 64 <= m; i += 64) {
    Words any = (Words)(Hits(w + i) | Hits(w + i + 16) | Hits(w + i + 32) | Hits(w + i + 48));
    if ((any[0] | any[1]) == 0) continue;
    for (std::size_t at = i; at < i + 64; ++at) {
      if (std::memcmp(w + at, kCommonStart, 4) == 0) return at;
    }
  }
  for (; i < m; ++i) {
    if (std::memcmp(w + i, kCommonStart, 4) == 0) return i;
  }
  return m;
}

#else

// Index of the first " go_" that begins in w[from, m), or m; m + 3 <= n.
std::size_t FindCommonStart(const char* w, std::size_t from, std::size_t m) {
  for (std::size_t i = from; i < m; ++i) {
    if (w[i + 3] == '_' && std::memcmp(w + i, kCommonStart, 4) == 0) return i;
  }
  return m;
}

#endif

}  // namespace

bool IsMarkerLine(std::string_view line) {
  return line.substr(0, 6) == kSevenPlusMarker || line.substr(0, 9) == kTextMarker;
}

std::size_t FindMarker(const char* w, std::size_t n, std::size_t from, std::size_t m,
                       const MarkerSearch& s) {
  // Only starts with four bytes after them in the window can hold " go_".
  const std::size_t four_fit = n > 3 ? n - 3 : 0;
  const std::size_t searchable = m < four_fit ? m : four_fit;
  if (from >= searchable) return m;
  for (std::size_t i = from;; ++i) {
    i = FindCommonStart(w, i, searchable);
    if (i == searchable) return m;
    if (BeginsLine(w, i, s.before1, s.before2) && MarkerAt(w + i, n - i)) return i;
  }
}

void PassMarkerWindow(MarkerSearch& s, const char* w, std::size_t m) {
  if (m == 0) return;
  s.before2 = m >= 2 ? w[m - 2] : s.before1;
  s.before1 = w[m - 1];
}

// Reads the file line by line as ReadLine does, but searches the buffered
// bytes for the markers instead of copying every line: a marker counts only
// where a line begins, and the search ends at the first 26 (the end of the
// text). The marker line itself is read with ReadLine, so the file is left
// after it; without a marker the file is left at the end of input.
void FindSevenPlus(TextFile& f, Text255& line, MailStats& stats) {
  stats.SevenPlus = false;
  MarkerSearch search;
  for (;;) {
    std::string_view window;
    EndRunOnError(PeekAtLeast(f, kLongestMarker, &window), CheckSite::kSevenPlusRead);
    const char* w = window.data();
    const std::size_t n = window.size();
    if (n == 0) return;  // the physical end
    const void* eof = std::memchr(w, kEndOfFileMark, n);
    const std::size_t text_end =
        eof ? static_cast<std::size_t>(static_cast<const char*>(eof) - w) : n;
    const std::size_t m = MarkerWindowEnd(n, text_end, eof != nullptr);
    const std::size_t at = FindMarker(w, n, 0, m, search);
    if (at < m) {
      Advance(f, at);
      EndRunOnError(ReadLine(f, line), CheckSite::kSevenPlusRead);
      stats.SevenPlus = true;
      return;
    }
    Advance(f, m);
    if (eof != nullptr || n < kLongestMarker) return;  // at the 26 or the physical end
    PassMarkerWindow(search, w, m);
  }
}

}  // namespace msgsieve
