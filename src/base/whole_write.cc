// Whole writes: one write for a whole text, the cut-back when it fails, and
// the journal that lets a later run mend a text a kill left torn.
#include "base/whole_write.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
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

// Takes the length of the file before the first write of a whole text, so
// that a failure can cut it back; only for a regular file of the channel's
// own. Gives true when it filled *st.
bool MarkWholeStart(TextFile& f, struct stat* st) {
  if (!f.whole || f.whole_start >= 0 || !f.owns_fd) return false;
  if (::fstat(f.fd, st) != 0) return false;
  if (S_ISREG(st->st_mode)) f.whole_start = st->st_size;
  return true;
}

// A write of a whole text failed: cut the file back to its length before
// the text, so that it never ends inside one.
void CutBackWhole(TextFile& f) {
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

// Before a piece of a whole text reaches the file: its copy, then the
// record that counts it, into the journal.
int JournalPiece(TextFile& f, const struct stat& st, bool last) {
  const off_t at = static_cast<off_t>(f.journal_at);
  const off_t copy_at = at + static_cast<off_t>(kJournalRecordSize + f.whole_flushed);
  int code = channel::WriteAllAt(f.journal_fd, channel::Out(f), f.len, copy_at);
  if (code == kIoOk) {
    JournalRecord r;
    r.device = static_cast<unsigned long long>(st.st_dev);
    r.inode = static_cast<unsigned long long>(st.st_ino);
    r.start = f.whole_start;
    r.end = f.whole_start + f.whole_flushed + static_cast<long long>(f.len);
    r.whole = last;
    char line[kJournalRecordSize + 1];
    FormatRecord(r, line);
    code = channel::WriteAllAt(f.journal_fd, line, kJournalRecordSize, at);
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
  struct stat st;
  const bool have_st = MarkWholeStart(f, &st);
  if (f.whole && f.journal_fd >= 0 && f.whole_start >= 0 && f.len > 0) {
    if (!have_st && ::fstat(f.fd, &st) != 0) {
      int code = ErrnoToCode(errno, nullptr);
      f.len = 0;
      return WriteFailed(f, code);
    }
    if (int code = JournalPiece(f, st, last)) {  // nothing of the piece written yet
      f.len = 0;
      CutBackWhole(f);
      return code;
    }
  }
  int code = WriteAll(f.fd, Out(f), f.len);
  f.whole_flushed += static_cast<std::int64_t>(f.len);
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

}  // namespace msgsieve
