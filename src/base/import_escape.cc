/*
 * Copies a line while counting the place within FBB's current piece, and puts a blank before a
 * slash that would open a command there; a part without slashes is copied in one go.
 */
#include "base/import_escape.h"

#include <string.h>

#include <cstring>

#include "base/bounded_string.h"

namespace msgsieve {

bool IsImportCommand(std::string_view text) {
  if (text.size() < 3 || text[0] != '/') return false;
  char a = ToUpper(text[1]);
  char b = ToUpper(text[2]);
  return (a == 'E' && b == 'X') || (a == 'A' && (b == 'B' || b == 'C'));
}

std::size_t EscapeImportBytes(std::string_view line, std::size_t count, std::size_t* piece_fill,
                              char* out) {
  std::size_t fill = *piece_fill;
  if (std::memchr(line.data(), '/', count) == nullptr) {
    // Nothing to escape: copy, and count the bytes since the last piece start.
    std::memcpy(out, line.data(), count);
    const void* lf = memrchr(line.data(), '\n', count);
    // Bytes after the last LF: for "ab", LF, "cd" that is 5 - 2 - 1 = 2.
    std::size_t since =
        lf ? count - (static_cast<const char*>(lf) - line.data()) - 1 : fill + count;
    *piece_fill = since % kImportPieceSize;
    return count;
  }
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (fill == 0 && line[i] == '/' && IsImportCommand(Tail(line, i))) {
      out[n++] = ' ';
      // The blank takes the first place of the piece, so the slash becomes its second byte.
      fill = 1;
    }
    char c = line[i];
    out[n++] = c;
    ++fill;
    if (c == '\n' || fill == kImportPieceSize) fill = 0;
  }
  *piece_fill = fill;
  return n;
}

}  // namespace msgsieve
