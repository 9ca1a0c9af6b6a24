// Lines for a person on the standard error: warnings and notes of a run.
//
// Every line begins with "msgsieve: " and ends in LF alone (standard error is
// read on a terminal or in the system journal, not by FBB). A line is put
// together first and written with one write, so that the lines of runs that
// overlap do not mix; text beyond kStderrLineSize bytes is cut.
//
// One diagnostic is one line: a field that comes from outside (a BID, a
// call, a type, a path, a configuration value) is added with AddField, which
// shows every byte outside 0x20-0x7E, and the backslash, as "\xNN" (two hex
// digits), so that a line feed in a forwarded BID cannot start a journal
// line of the sender's choosing.
#ifndef MSGSIEVE_BASE_STDERR_LINE_H_
#define MSGSIEVE_BASE_STDERR_LINE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace msgsieve {

inline constexpr std::size_t kStderrLineSize = 8192;

struct StderrLine {
  std::size_t length = 0;
  char text[kStderrLineSize] = {};
};

// Starts the line with "msgsieve: ".
void StartStderrLine(StderrLine& line);
void AddText(StderrLine& line, std::string_view text);
void AddInt(StderrLine& line, std::int64_t value);
// Adds text from outside, escaped; an escape is never cut in two.
void AddField(StderrLine& line, std::string_view text);
// The same escaping into out (room bytes, NUL included): gives the length
// written, whole escapes only.
std::size_t EscapeField(std::string_view text, char* out, std::size_t room);
// Ends the line with LF and writes it to the standard error, within the
// bound of base/stderr_write.h; a failed write is dropped (there is nowhere
// else to tell of it).
void EmitStderrLine(StderrLine& line);

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_STDERR_LINE_H_
