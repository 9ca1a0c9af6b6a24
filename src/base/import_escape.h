// Keeps message text from acting as a command in FBB's import file.
//
// FBB reads its import file in pieces: a piece starts at the start of a line,
// right after every LF byte (a lone LF inside a line too) and after every 79
// bytes since the last start. A piece that begins with "/EX", "/AB" or "/AC",
// in any letter case, is a command to it (end, abort, acknowledgement). So in
// every body line of a message written there, one blank is put before the "/"
// of each such piece start, counting bytes on the line as written, inserted
// blanks included. The program's own body lines never begin with those texts;
// only text that came from a message can change.
#ifndef MSGSIEVE_BASE_IMPORT_ESCAPE_H_
#define MSGSIEVE_BASE_IMPORT_ESCAPE_H_

#include <cstddef>
#include <string_view>

namespace msgsieve {

inline constexpr std::size_t kImportPieceSize = 79;

// True when text begins with "/EX", "/AB" or "/AC", ignoring ASCII case.
bool IsImportCommand(std::string_view text);

// Escapes line[0, count) into out, which must hold 2 * count bytes; gives
// the number written. Bytes from count on are only looked at, so that a
// command that begins before count is seen whole when a long line is escaped
// in parts. *piece_fill is the number of bytes written since the last piece
// start: 0 at the start of a line, carried over from part to part.
std::size_t EscapeImportBytes(std::string_view line, std::size_t count, std::size_t* piece_fill,
                              char* out);

// Escapes one whole line (without its line end).
inline std::size_t EscapeImportLine(std::string_view line, std::size_t* piece_fill, char* out) {
  return EscapeImportBytes(line, line.size(), piece_fill, out);
}

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_IMPORT_ESCAPE_H_
