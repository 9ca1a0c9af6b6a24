// The search for a 7PLUS marker line: a line beginning with " go_7+" or
// " go_text.", anywhere in the message file, header included, up to the
// first 26.
//
// The search works on windows of the read buffer, so that the body pass
// (analysis/count_body_chars.h) runs it in the same loop as its counts,
// from where the block scan (analysis/char_classes.h) saw " go_" begin; a
// start of a line is decided in a window when a whole marker's length of
// bytes follows it there, or when the text ends in the window.
#ifndef MSGSIEVE_ANALYSIS_FIND_SEVEN_PLUS_H_
#define MSGSIEVE_ANALYSIS_FIND_SEVEN_PLUS_H_

#include <cstddef>
#include <string_view>

#include "analysis/mail_stats.h"
#include "base/text_file.h"

namespace msgsieve {

// The longer marker's length: the bytes a window must hold after a start.
inline constexpr std::size_t kLongestMarker = 9;
// Stands for the byte before the search's first byte, which begins a line.
inline constexpr int kScanStart = 256;

// Where the search stands: the two bytes before the next window (lines
// begin where the search begins, after a CR, and after an LF that directly
// follows a CR).
struct MarkerSearch {
  int before1 = kScanStart;
  int before2 = kScanStart;
};

// True when a line, as read, begins with a marker.
bool IsMarkerLine(std::string_view line);

// The starts a window of n bytes decides: all before text_end when the text
// ends in it (a 26 at text_end, or fewer than kLongestMarker bytes left in
// the file), else those with kLongestMarker bytes after them.
constexpr std::size_t MarkerWindowEnd(std::size_t n, std::size_t text_end, bool at_eof_mark) {
  return at_eof_mark || n < kLongestMarker ? text_end : n - (kLongestMarker - 1);
}

// The first start in w[from, m) of a window of n bytes where a marker line
// begins, or m.
std::size_t FindMarker(const char* w, std::size_t n, std::size_t from, std::size_t m,
                       const MarkerSearch& search);

// Moves the search past w[0, m).
void PassMarkerWindow(MarkerSearch& search, const char* w, std::size_t m);

// Expects work at the start of the message file; sets SevenPlus. The marker
// line, when there is one, is read into line.
void FindSevenPlus(TextFile& work, Text255& line, MailStats& stats);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_FIND_SEVEN_PLUS_H_
