// Text channels: binding, opening and closing, the read buffer, and writing
// with the system's line rules. The channel's state and its writing are in
// text_file.cc, opening and closing in channel_open.cc, whole writes in
// whole_write.cc (whole_write.h: the journal of a whole text and its mend).
//
// Reading by lines and characters (ReadLine, CountLines, ReadChar, AtEnd)
// is declared in base/line_scan.h, included here. A regular file that gives
// fewer bytes than a read asked for is at its end (no read of nothing
// follows); RewindRead reads it again on the same open file.
//
// Writing: lines end in CR LF; nothing is added at Close (no end-of-file
// byte). Output to a character device other than the standard error is
// passed on at every Write and EndLine; other output (the standard error's
// too, which is written without ever holding the run) is held in the
// channel's buffer until it is full and at Close. Files are opened for
// appending with O_APPEND. OpenAppend cuts a trailing end-of-file mark: the
// bytes 26 that end the file, looked for among its last 128 bytes. A byte 26 that other
// bytes follow stays, and so do they: what another writer left in FBB's
// import file is not ours to cut. CreateForAppend opens a file that may not
// exist yet for appending, creating it when it is missing and never emptying
// it: what another writer put there since it was found missing stays. Both
// note in ends_inside_line when the file's last byte is no LF (another
// writer's last line without its line end).
//
// Whole writes: between BeginWhole and EndWhole a channel collects what is
// written and then hands it to the file with one write, so that a run that
// ends (killed, or a full disk) leaves the whole text or none of it: a held-
// mail record, a hold notice, a report message. When that write fails, the
// file is cut back to its length before it. A text larger than
// kWholeBufferSize goes out in pieces of that size, still cut back on a
// failure.
//
// Nothing blocks on open: files are opened without waiting (O_NONBLOCK), so
// a FIFO without a writer or a reader cannot hold a run. OpenRead takes only
// regular files (a FIFO, a device or a socket is access denied, code 5); a
// writing channel on a FIFO or a socket stays non-blocking, so that a write
// that cannot go on fails instead of waiting. Character devices (the
// console, /dev/null) are written as before.
//
// A channel bound to the empty name reads the standard input or writes the
// console (base/console.h), which stay open when the channel is closed.
//
// Every operation gives an IoCode (0 for none); the caller passes it to
// EndRunOnError(). A failed open leaves the channel closed.
//
// Import mode: between the subject line and the end line of a message written to
// FBB's import file, a channel in import mode assembles each line and writes
// it through EscapeImportLine (base/import_escape.h), so that no text taken
// from a message can act as a command to FBB.
#ifndef MSGSIEVE_BASE_TEXT_FILE_H_
#define MSGSIEVE_BASE_TEXT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "base/console.h"
#include "base/dos_files.h"
#include "base/io_error.h"
#include "base/line_scan.h"

namespace msgsieve {

inline constexpr std::size_t kChannelBufferSize = 64 * 1024;
// Longest line assembled in import mode before it is escaped; longer lines
// are escaped and written in pieces at the same positions.
inline constexpr std::size_t kImportLineSize = 1024;
// Largest piece of a text handed to the file with one write between
// BeginWhole and EndWhole (a report of some 1,500 held messages fits; a
// longer one goes in pieces, each journaled before it is written). Its
// pages are touched only as far as a text fills them.
inline constexpr std::size_t kWholeBufferSize = 128 * 1024;

enum class ChannelState : std::uint8_t { kClosed, kReading, kWriting };

struct TextFile {
  // The native path opened, set by Bind. The constructor leaves it as it
  // is (a run's channels are static, so all zero): zeroing it would touch
  // two pages of every channel at start-up, also of the channels a run
  // never opens.
  char path[kMaxPath];
  bool standard = false;  // bound to the empty name: stdin / stdout
  bool path_too_long = false;
  bool owns_fd = false;
  ChannelState state = ChannelState::kClosed;
  bool device = false;       // writing to a character device
  bool import_mode = false;  // escape import-file body lines
  bool appending = false;    // opened by OpenAppend (for the diagnostic line)
  // Opened for appending on a file whose last byte is no LF; cleared by the
  // first byte written.
  bool ends_inside_line = false;
  // How many end-of-file marks OpenAppend cut, so that a writer that writes
  // nothing after all can put them back.
  std::size_t end_marks_cut = 0;
  // Between BeginWhole and EndWhole: collecting into buffer, and once the
  // text outgrows it into the whole-write buffer (whole_buffer set) unless
  // another channel holds that; whole_start is the file's length before the
  // first write of the text (-1 before it, or when the file cannot be cut
  // back).
  bool whole = false;
  char* whole_buffer = nullptr;
  std::int64_t whole_start = -1;
  std::int64_t whole_flushed = 0;  // bytes of the whole text written so far
  // The journal of the channel's whole writes (base/whole_write.h): the
  // file it is kept in (-1: none), where in it, and its path for the
  // diagnostic line.
  int journal_fd = -1;
  std::int64_t journal_at = 0;
  const char* journal_path = nullptr;
  // A regular file that OpenAppendIfRegular opened: its device and inode,
  // and its length as the channel's own writes left it (-1: not known), so
  // that a whole write takes its start and the journal its identity without
  // looking at the file again. The run's locks keep other writers of ours
  // out meanwhile.
  bool identity_known = false;
  std::uint64_t file_device = 0;
  std::uint64_t file_inode = 0;
  std::int64_t known_size = -1;
  int fd = -1;
  // Reading: unread bytes are buffer[pos, len); at_physical_end once the file
  // gave no more bytes. Writing: buffer[0, len) waits to be written.
  std::size_t pos = 0;
  std::size_t len = 0;
  bool at_physical_end = false;
  // Reading a regular file (OpenRead's look at it): its size then, and
  // whether buffer[0, len) is still the file from its first byte, so that a
  // rewind needs no system call at all.
  bool regular = false;
  std::int64_t size_at_open = 0;
  bool buffer_from_start = false;
  // Import mode: the line assembled so far and the escape state carried over
  // when a long line is written in pieces.
  std::size_t line_len = 0;
  std::size_t piece_fill = 0;
  char line[kImportLineSize];
  char buffer[kChannelBufferSize];
};

// Binds a closed channel to a native path, used whole.
void Bind(TextFile& f, std::string_view name);

int OpenRead(TextFile& f);
// Opens the bound path for reading when it names a regular file (links
// followed) and gives true; else leaves the channel closed and gives false,
// noting no failure: for a caller that then looks at the path its own way.
bool OpenReadIfRegular(TextFile& f);
// OpenAppend for a bound path that names a regular file (links followed):
// *opened false, the channel closed and no failure noted when it names
// none, for a caller that then looks at the path its own way. With
// holds_nothing: a file of nothing but end-of-file marks (or of no bytes)
// is emptied instead and *holds_nothing set, as a file made anew; when its
// last 128 bytes cannot tell (more marks than that) it is not opened.
int OpenAppendIfRegular(TextFile& f, bool* opened, bool* holds_nothing);
// Reads the channel's file again from its first byte: a channel open for
// reading on a file is rewound where it stands (the same open file, no
// second open); any other channel is opened for reading, as OpenRead.
int RewindRead(TextFile& f);
int Create(TextFile& f);
int OpenAppend(TextFile& f);
int CreateForAppend(TextFile& f);
int Close(TextFile& f);

// The read buffer, for the readers built on it (base/line_scan.h and the
// fast scans): RefillBuffer empties the buffer and reads the next part of
// the file into it, leaving it empty at the physical end; FillBuffer does
// so only when no unread byte is left.
int RefillBuffer(TextFile& f);
inline int FillBuffer(TextFile& f) {
  return f.pos < f.len ? kIoOk : RefillBuffer(f);
}

// Bulk access for the fast scans: *window gets the unread bytes in the
// buffer, refilled when it is empty; an empty window means the physical end.
int PeekBuffered(TextFile& f, std::string_view* window);
// The same with at least min_bytes (at most kChannelBufferSize) unread bytes
// in the window unless the file ends sooner: the unread bytes move to the
// front of the buffer and more of the file is read after them.
int PeekAtLeast(TextFile& f, std::size_t min_bytes, std::string_view* window);
// Moves past n bytes of the current window.
inline void Advance(TextFile& f, std::size_t n) {
  f.pos += n;
}

int Write(TextFile& f, std::string_view text);
int WriteInt(TextFile& f, std::int64_t value);
int WriteBool(TextFile& f, bool value);
int EndLine(TextFile& f);
int WriteLine(TextFile& f, std::string_view text);

// Import mode on or off; turning it off writes nothing (a line is only
// pending between Write and EndLine).
void SetImportMode(TextFile& f, bool on);

// Starts a whole write on a channel open for writing (see above); on a
// character device it does nothing, the bytes go out as they come.
void BeginWhole(TextFile& f);
// Writes what was collected since BeginWhole with one write and ends the
// whole write; on a failure cuts the file back to its length before it.
int EndWhole(TextFile& f);

// For a channel open for reading: true in *only when from here to the
// physical end there is nothing but bytes 26 (or nothing at all).
int OnlyEndMarks(TextFile& f, bool* only);

// Notes, for the diagnostic line (base/io_error.h), that an operation
// (verb) on the channel's file failed with code; gives code.
int NoteChannelFailure(const TextFile& f, int code, IoVerb verb);

// Deletes the file the closed channel is bound to; a missing file is code 2.
int EraseFile(TextFile& f);

// Size in bytes of the file a channel has open for reading, as its open
// found it (a regular file: OpenRead takes no other).
inline std::int64_t OpenedSize(const TextFile& f) {
  return f.size_at_open;
}

// Size in bytes of the file at path, through an open for reading only (the
// message file is only read: a message the run may read but not write is
// judged like any other).
int FileSize(std::string_view path, std::int64_t* size);

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_TEXT_FILE_H_
