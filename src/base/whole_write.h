// Whole writes and their journal.
//
// Between BeginWhole and EndWhole (base/text_file.h) a channel collects a
// text and hands it to the file with one write; a text larger than
// kWholeBufferSize goes in pieces of that size. A write that fails is cut
// back to the file's length before the text. A run killed during the write
// (SIGKILL stops a large write between pages, and between pieces) can still
// leave a part of the text behind; the journal lets a later run prove that
// part its own and cut it off.
//
// The journal of a channel is kept in another file, at a chosen offset:
// before each piece of a whole text reaches the file, the journal gets a
// copy of the piece and then its record line, of a fixed 86 bytes:
//   DEVICE INODE START END MARK LF
// the file's device and inode, its length before the text's first byte, the
// length at which the text written so far ends (all four decimal, twenty
// digits with leading zeros), and MARK "w" once the copy is the whole text,
// "p" while more pieces are to come. The copy of the text follows the
// record line.
//
// MendTornWrite cuts the file back to START only when all of this holds: it
// is the same file (device and inode), it is longer than START, and every
// byte after START is the byte at the same place of the copy, no more bytes
// than the copy holds, and not the whole text ("w" and all of it there).
// What another writer appended after the text, or after a torn part of it,
// makes the bytes after START no prefix of the copy, and they stay.
#ifndef MSGSIEVE_BASE_WHOLE_WRITE_H_
#define MSGSIEVE_BASE_WHOLE_WRITE_H_

#include <cstddef>
#include <cstdint>

#include "base/text_file.h"

namespace msgsieve {

inline constexpr std::size_t kJournalRecordSize = 86;

// Keeps the journal of the channel's whole writes in fd from offset at on
// (path names it in the diagnostic line); fd -1 keeps none. For a channel
// open for writing on a regular file; cleared when the channel is closed.
void JournalWholeWrites(TextFile& f, int fd, std::int64_t at, const char* path);

// Mends the file at path (a native path) after the whole write whose
// journal is in journal_fd from offset at (see above); *cut tells whether it
// cut. No journal there, or no such file, is nothing to mend. Gives an
// IoCode, noted as "cannot mend path".
int MendTornWrite(int journal_fd, std::int64_t at, const char* path, bool* cut);

// Gives up the whole text begun on f: nothing more of it is written, and
// the channel goes on writing as it did before BeginWhole. What of the text
// already reached the file (the pieces of a text larger than
// kWholeBufferSize) is cut back only when the journal proves it the
// channel's own, as MendTornWrite does. *withdrawn tells whether the file
// now holds none of the text (never for a channel in no whole write, whose
// bytes went out as they came). Gives an IoCode.
int AbandonWhole(TextFile& f, bool* withdrawn);

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_WHOLE_WRITE_H_
