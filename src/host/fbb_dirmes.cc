/*
 * Fetches the title of a held message from the first record of a file in FBB's data directory.
 * FindHeldTitle gets the path from fbb.conf, reads one record, and accepts its title only if
 * sender, recipient and type fit the message asked for. The record's layout depends on the size of
 * a long in the program that wrote it, so both sizes are tried. Whenever the result is false,
 * title is empty.
 */
#include "host/fbb_dirmes.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "base/console.h"
#include "base/join_path.h"
#include "host/fbb_conf.h"

namespace msgsieve {

namespace {

// FBB's data directory when its fbb.conf names none.
constexpr std::string_view kFbbDefaultData = "/var/ax25/fbb";

// Field widths after the three longs.
constexpr std::size_t kRouteBoard = 7;
constexpr std::size_t kRouteText = 41;
// One byte more than the longest text, for the NUL.
constexpr std::size_t kCallField = kFbbCallLength + 1;
constexpr std::size_t kBidField = 13;
constexpr std::size_t kTitleField = kFbbTitleLength + 1;

// Copied with memcpy because the longs are unaligned: the first begins at offset 2. Bytes are
// taken in the host's order, and a 4-byte value keeps its sign.
std::int64_t ReadLong(const unsigned char* p, std::size_t long_size) {
  if (long_size == 8) {
    std::int64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  std::int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The text of a NUL-padded field: up to its first NUL, at most N bytes.
template <std::size_t N>
void ReadText(const unsigned char* p, std::size_t width, BoundedString<N>& out) {
  const char* text = reinterpret_cast<const char*>(p);
  std::size_t n = 0;
  while (n < width && text[n] != '\0') ++n;
  Assign(out, std::string_view(text, n));
}

// A command-line parameter as FBB stores it: its first 6 characters, upper
// case.
bool EqualsAsStored(std::string_view stored, std::string_view param) {
  // A parameter "sysop-1" is cut to "sysop-" and matches a stored "SYSOP-". The stored text is not
  // converted, so lower case there does not match.
  if (param.size() > kFbbCallLength) param = param.substr(0, kFbbCallLength);
  if (stored.size() != param.size()) return false;
  for (std::size_t i = 0; i < param.size(); ++i) {
    if (stored[i] != ToUpper(param[i])) return false;
  }
  return true;
}

}  // namespace

bool ParseDirmesRecord(const unsigned char* bytes, std::size_t n, std::size_t long_size,
                       DirmesRecord& r) {
  const std::size_t record_size = long_size == 8 ? kDirmesRecordSize64 : kDirmesRecordSize32;
  // Checked once up front; the fixed-width steps below rely on it to stay inside bytes.
  if (n < record_size) return false;
  const unsigned char* p = bytes;
  r.Type = *p++;
  r.Status = *p++;
  r.Number = ReadLong(p, long_size);
  p += long_size;
  r.Size = ReadLong(p, long_size);
  p += long_size;
  r.Date = ReadLong(p, long_size);
  p += long_size;
  // Skips two unused fields: Sender begins at offset 2 + 24 + 48 = 74 with 8-byte longs and at 62
  // with 4-byte ones.
  p += kRouteBoard + kRouteText;
  ReadText(p, kCallField, r.Sender);
  p += kCallField;
  ReadText(p, kCallField, r.Recipient);
  p += kCallField;
  ReadText(p, kBidField, r.Bid);
  p += kBidField;
  ReadText(p, kTitleField, r.Title);
  return true;
}

bool DirmesRecordIsMessage(const DirmesRecord& r, std::string_view type, std::string_view from,
                           std::string_view to) {
  if (!EqualsAsStored(r.Sender, from) || !EqualsAsStored(r.Recipient, to)) return false;
  // A zero type byte fits any type, so sender and recipient alone decide.
  if (r.Type == 0) return true;
  return type.size() == 1 && static_cast<unsigned char>(ToUpper(type[0])) == r.Type;
}

bool ReadDirmesTitle(const char* path, std::string_view type, std::string_view from,
                     std::string_view to, FbbTitle& title) {
  Assign(title, "");
  // No symbolic link for root: the data directory's files are FBB's own.
  const int no_link = ::geteuid() == 0 ? O_NOFOLLOW : 0;
  int fd;
  do {
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | no_link);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  unsigned char bytes[kDirmesRecordSize64];
  ssize_t got;
  do {
    got = ::read(fd, bytes, sizeof bytes);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got <= 0) return false;
  const std::size_t n = static_cast<std::size_t>(got);
  // The layout of this build's long first, then the other one.
  const std::size_t own = sizeof(long) == 8 ? 8 : 4;
  // 12 - own turns 8 into 4 and 4 into 8.
  for (std::size_t long_size : {own, std::size_t{12} - own}) {
    DirmesRecord r;
    // The comparison with the message also tells the layouts apart: a wrong one takes the names
    // from the wrong offsets.
    if (ParseDirmesRecord(bytes, n, long_size, r) && DirmesRecordIsMessage(r, type, from, to)) {
      title = r.Title;
      // A match settles the search even if its title is empty.
      return !title.Empty();
    }
  }
  return false;
}

bool FindDirmesPath(char* out, std::size_t size) {
  FbbSetting data;
  ReadFirstFbbConf("data", data);
  // The default directory applies when a readable fbb.conf has no such key, not when no file can
  // be read.
  if (data.source != FbbSettingSource::kFile) return false;
  const std::string_view dir = data.has_value ? data.value.View() : kFbbDefaultData;
  // An empty or relative value is refused, so the result does not depend on the working directory.
  if (dir.empty() || dir.front() != '/') return false;
  return JoinPath(dir, kDirmesFileName, out, size);
}

bool FindHeldTitle(std::string_view type, std::string_view from, std::string_view to,
                   FbbTitle& title) {
  // Cleared here too, because FindDirmesPath can fail before ReadDirmesTitle gets to do it.
  Assign(title, "");
  char path[kMaxPath];
  return FindDirmesPath(path, sizeof path) && ReadDirmesTitle(path, type, from, to, title);
}

}  // namespace msgsieve
