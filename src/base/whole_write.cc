// Whole writes: one write for a whole text, the cut-back when it fails, and
// the journal that lets a later run mend a text a kill left torn.
#include "base/whole_write.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

#include "base/channel_internal.h"
#include "base/format_buffer.h"
#include "base/io_error.h"

namespace msgsieve {

namespace {

// The whole-write buffer, lent to one writing channel at a time, for a
// whole text that outgrows the channel's own buffer (a large report, a
// notice with the copy of a large message). Its pages come as the text
// fills them: a run touches no more of it than its text needs.
char whole_buffer[kWholeBufferSize];
TextFile* whole_owner = nullptr;

// The device and inode of the file a channel writes, for the journal.
struct FileIdentity {
  unsigned long long device = 0, inode = 0;
};

// The channel's file as its open left it, or as fstat tells; false when
// neither can. *size gets its length (-1 when it is no regular file).
bool LookAtFile(const TextFile& f, FileIdentity* id, std::int64_t* size) {
  if (f.identity_known && f.known_size >= 0) {
    id->device = f.file_device;
    id->inode = f.file_inode;
    *size = f.known_size;
    return true;
  }
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return false;
  id->device = static_cast<unsigned long long>(st.st_dev);
  id->inode = static_cast<unsigned long long>(st.st_ino);
  *size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
  return true;
}

// Takes the length of the file before the first write of a whole text, so
// that a failure can cut it back; only for a regular file of the channel's
// own. Gives true when it filled *id.
bool MarkWholeStart(TextFile& f, FileIdentity* id) {
  if (!f.whole || f.whole_start >= 0 || !f.owns_fd) return false;
  std::int64_t size = -1;
  if (!LookAtFile(f, id, &size)) return false;
  if (size >= 0) f.whole_start = size;
  return true;
}

// A write of a whole text failed: cut the file back to its length before
// the text, so that it never ends inside one. Its length is then looked at
// again by the next whole text.
void CutBackWhole(TextFile& f) {
  f.known_size = -1;
  if (f.whole_start < 0) return;
  if (::ftruncate(f.fd, static_cast<off_t>(f.whole_start)) == 0) {
    ::lseek(f.fd, static_cast<off_t>(f.whole_start), SEEK_SET);
  }
}

struct JournalRecord {
  unsigned long long device = 0, inode = 0;
  long long start = 0, end = 0;
  bool whole = false;
};

// "%020llu %020llu %020lld %020lld %c\n"
int FormatRecord(const JournalRecord& r, char* out) {
  FormatBuffer b = StartFormat(out, kJournalRecordSize + 1);
  PutUnsigned(b, r.device, 20);
  PutText(b, " ");
  PutUnsigned(b, r.inode, 20);
  PutText(b, " ");
  PutDecimal(b, r.start, 20);
  PutText(b, " ");
  PutDecimal(b, r.end, 20);
  PutText(b, r.whole ? " w\n" : " p\n");
  return EndFormat(b);
}

// "%20llu %20llu %20lld %20lld %c%c", all six read.
bool ParseRecord(const char* text, JournalRecord* r) {
  std::uint64_t device = 0, inode = 0;
  std::int64_t start = 0, end = 0;
  if (!ScanUnsigned(&text, 20, &device) || !ScanUnsigned(&text, 20, &inode) ||
      !ScanSigned(&text, 20, &start) || !ScanSigned(&text, 20, &end)) {
    return false;
  }
  r->device = device;
  r->inode = inode;
  r->start = start;
  r->end = end;
  SkipWhiteSpace(&text);
  if (text[0] == '\0' || text[1] == '\0') return false;
  const char mark = text[0], lf = text[1];
  r->whole = mark == 'w';
  return (mark == 'w' || mark == 'p') && lf == '\n' && r->start >= 0 && r->end >= r->start;
}

// The record and the first piece's copy, which follows it at once in the
// journal, with one write.
int WriteRecordAndCopy(int fd, const char* record, const char* copy, std::size_t n, off_t at) {
  struct iovec parts[2] = {{const_cast<char*>(record), kJournalRecordSize},
                           {const_cast<char*>(copy), n}};
  ssize_t w;
  do {
    w = ::pwritev(fd, parts, 2, at);
  } while (w < 0 && errno == EINTR);
  if (w < 0) return ErrnoToCode(errno, nullptr);
  if (w == 0) return kDiskFull;
  const std::size_t done = static_cast<std::size_t>(w);
  if (done < kJournalRecordSize) {
    int code = channel::WriteAllAt(fd, record + done, kJournalRecordSize - done, at + w);
    if (code != kIoOk) return code;
    return channel::WriteAllAt(fd, copy, n, at + static_cast<off_t>(kJournalRecordSize));
  }
  const std::size_t copied = done - kJournalRecordSize;
  return channel::WriteAllAt(fd, copy + copied, n - copied, at + w);
}

// Before a piece of a whole text reaches the file: its copy and the record
// that counts it, into the journal. The first piece's copy follows the
// record, and both go with one write; a later piece's copy goes first, then
// the record. A record never lets a later run cut more than the bytes after
// its start that match the copy (MendTornWrite), and no byte of the piece
// reaches the file before both are written.
int JournalPiece(TextFile& f, const FileIdentity& id, bool last) {
  const off_t at = static_cast<off_t>(f.journal_at);
  const off_t copy_at = at + static_cast<off_t>(kJournalRecordSize + f.whole_flushed);
  JournalRecord r;
  r.device = id.device;
  r.inode = id.inode;
  r.start = f.whole_start;
  r.end = f.whole_start + f.whole_flushed + static_cast<long long>(f.len);
  r.whole = last;
  char line[kJournalRecordSize + 1];
  FormatRecord(r, line);
  int code;
  if (f.whole_flushed == 0) {
    code = WriteRecordAndCopy(f.journal_fd, line, channel::Out(f), f.len, at);
  } else {
    code = channel::WriteAllAt(f.journal_fd, channel::Out(f), f.len, copy_at);
    if (code == kIoOk) code = channel::WriteAllAt(f.journal_fd, line, kJournalRecordSize, at);
  }
  if (code != kIoOk) NoteFailure(code, IoVerb::kWrite, f.journal_path);
  return code;
}

}  // namespace

void channel::ReleaseWholeBuffer(TextFile& f) {
  if (whole_owner == &f) whole_owner = nullptr;
  f.whole = false;
  f.whole_buffer = nullptr;
  f.whole_start = -1;
  f.whole_flushed = 0;
}

bool channel::MoveToWholeBuffer(TextFile& f) {
  if (!f.whole || f.whole_buffer != nullptr || whole_owner != nullptr) return false;
  whole_owner = &f;
  f.whole_buffer = whole_buffer;
  std::memcpy(f.whole_buffer, f.buffer, f.len);
  return true;
}

int channel::FlushBuffer(TextFile& f, bool last) {
  FileIdentity id;
  const bool have_id = MarkWholeStart(f, &id);
  if (f.whole && f.journal_fd >= 0 && f.whole_start >= 0 && f.len > 0) {
    std::int64_t size = -1;
    if (!have_id && !LookAtFile(f, &id, &size)) {
      int code = ErrnoToCode(errno, nullptr);
      f.len = 0;
      f.known_size = -1;
      return WriteFailed(f, code);
    }
    if (int code = JournalPiece(f, id, last)) {  // nothing of the piece written yet
      f.len = 0;
      CutBackWhole(f);
      return code;
    }
  }
  int code = WriteAll(f.fd, Out(f), f.len);
  f.whole_flushed += static_cast<std::int64_t>(f.len);
  if (code == kIoOk && f.known_size >= 0) f.known_size += static_cast<std::int64_t>(f.len);
  f.len = 0;
  if (code != kIoOk) {
    CutBackWhole(f);
    return WriteFailed(f, code);
  }
  return kIoOk;
}

void BeginWhole(TextFile& f) {
  if (f.state != ChannelState::kWriting || f.device || f.whole) return;
  f.whole = true;
  f.whole_start = -1;
  f.whole_flushed = 0;
}

int EndWhole(TextFile& f) {
  if (!f.whole) return kIoOk;
  int code = kIoOk;
  if (f.import_mode && f.line_len > 0) code = channel::EmitImportLine(f, true);
  if (code == kIoOk) code = channel::FlushBuffer(f, true);
  channel::ReleaseWholeBuffer(f);
  return code;
}

void JournalWholeWrites(TextFile& f, int fd, std::int64_t at, const char* path) {
  f.journal_fd = fd;
  f.journal_at = at;
  f.journal_path = path;
}

int MendTornWrite(int journal_fd, std::int64_t at, const char* path, bool* cut) {
  *cut = false;
  char line[kJournalRecordSize + 1] = {};
  JournalRecord r;
  if (::pread(journal_fd, line, kJournalRecordSize, static_cast<off_t>(at)) !=
          static_cast<ssize_t>(kJournalRecordSize) ||
      !ParseRecord(line, &r)) {
    return kIoOk;  // no whole write was begun: nothing to mend
  }
  int fd = ::open(path, O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return kIoOk;  // the file is gone, and the text with it
    return NoteFailure(ErrnoToCode(errno, path), IoVerb::kMend, path);
  }
  int code = kIoOk;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    code = NoteFailure(ErrnoToCode(errno, nullptr), IoVerb::kMend, path);
  } else if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_dev) == r.device &&
             static_cast<unsigned long long>(st.st_ino) == r.inode && st.st_size > r.start &&
             st.st_size - r.start <= r.end - r.start && !(r.whole && st.st_size == r.end)) {
    // The bytes after START, compared with the copy piece by piece.
    char ours[16 * 1024], theirs[sizeof ours];
    long long done = 0, size = st.st_size - r.start;
    bool prefix = true;
    while (prefix && done < size) {
      std::size_t n = size - done < static_cast<long long>(sizeof ours)
                          ? static_cast<std::size_t>(size - done)
                          : sizeof ours;
      const off_t copy_at = static_cast<off_t>(at + kJournalRecordSize + done);
      prefix =
          ::pread(journal_fd, ours, n, copy_at) == static_cast<ssize_t>(n) &&
          ::pread(fd, theirs, n, static_cast<off_t>(r.start + done)) == static_cast<ssize_t>(n) &&
          std::memcmp(ours, theirs, n) == 0;
      done += static_cast<long long>(n);
    }
    if (prefix) {
      if (::ftruncate(fd, static_cast<off_t>(r.start)) != 0) {
        code = NoteFailure(ErrnoToCode(errno, nullptr), IoVerb::kMend, path);
      } else {
        *cut = true;
      }
    }
  }
  ::close(fd);
  return code;
}

int AbandonWhole(TextFile& f, bool* withdrawn) {
  // A channel that was in no whole write (a character device) wrote its
  // bytes as they came: nothing can be taken back.
  *withdrawn = f.whole;
  if (!f.whole) return kIoOk;
  int code = kIoOk;
  if (f.whole_flushed > 0) {
    // Cut only what the journal's copy shows ours; the record of the last
    // piece written says "p", more to come, so a text that is all there is
    // cut too.
    *withdrawn = false;
    if (f.journal_fd >= 0) code = MendTornWrite(f.journal_fd, f.journal_at, f.path, withdrawn);
    f.known_size = -1;  // cut back or not, the next write looks at the file again
  }
  f.len = 0;
  f.line_len = 0;
  channel::ReleaseWholeBuffer(f);
  return code;
}

}  // namespace msgsieve
