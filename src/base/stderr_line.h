// Lines for a person on the standard error: warnings and notes of a run.
//
// Every line begins with "msgsieve: " and ends in LF alone (standard error is
// read on a terminal or in the system journal, not by FBB). A line is put
// together first and written with one write, so that the lines of runs that
// overlap do not mix; text beyond kStderrLineSize bytes is cut.
#ifndef MSGSIEVE_BASE_STDERR_LINE_H_
#define MSGSIEVE_BASE_STDERR_LINE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace msgsieve {

inline constexpr std::size_t kStderrLineSize = 8192;

struct StderrLine {
  std::size_t length = 0;
  char text[kStderrLineSize];
};

// Starts the line with "msgsieve: ".
void StartStderrLine(StderrLine& line);
void AddText(StderrLine& line, std::string_view text);
void AddInt(StderrLine& line, std::int64_t value);
// Ends the line with LF and writes it to the standard error, within the
// bound of base/stderr_write.h; a failed write is dropped (there is nowhere
// else to tell of it).
void EmitStderrLine(StderrLine& line);

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_STDERR_LINE_H_
