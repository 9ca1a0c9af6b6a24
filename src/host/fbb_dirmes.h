// The title FBB gave the message it is filtering, from record 0 of its
// message directory, dirmes.sys.
//
// FBB writes the header of the message it is about to filter into record 0
// of dirmes.sys right before it runs the filter: type, status, number, size,
// date, the route fields, sender, recipient, BID and title. The title is not
// in the message file, so a hold notice can name it only from there.
//
// A record is FBB's own structure as its build lays it out, without padding:
//   type (1 byte), status (1), number, size, date (each a C long: 8 bytes on
//   a 64-bit build, 4 on a 32-bit one), the forwarding board's route (7,
//   NUL-padded), route text (41), sender (7), recipient (7), BID (13),
//   title (61), then fields the filter does not read;
// 222 bytes a record on 64-bit builds, 194 on 32-bit ones. FBB's build need
// not be msgsieve's, so the layout of msgsieve's own long is tried first and
// the other second.
//
// The record is another message's header unless its sender and recipient
// are the command line's, and its type too when its type byte is not 0, as
// FBB stores them (at most 6 characters, upper case).
//
// FBB stands still while the filter runs, and FBB wrote the record before
// it: the file is read with one open and one read, without a lock and never
// waiting. A missing, short or unreadable file, or any failure, means no
// title. A run as root opens it through no symbolic link.
#ifndef MSGSIEVE_HOST_FBB_DIRMES_H_
#define MSGSIEVE_HOST_FBB_DIRMES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"

namespace msgsieve {

inline constexpr const char* kDirmesFileName = "dirmes.sys";
inline constexpr std::size_t kDirmesRecordSize64 = 222;
inline constexpr std::size_t kDirmesRecordSize32 = 194;
// FBB's title field: 60 characters and a NUL.
inline constexpr std::size_t kFbbTitleLength = 60;
// FBB's call fields: 6 characters and a NUL.
inline constexpr std::size_t kFbbCallLength = 6;

using FbbTitle = BoundedString<kFbbTitleLength>;

// The fields of a record that the filter reads, each text up to its first
// NUL.
struct DirmesRecord {
  std::uint8_t Type = 0;
  std::uint8_t Status = 0;
  std::int64_t Number = 0;
  std::int64_t Size = 0;
  std::int64_t Date = 0;
  BoundedString<kFbbCallLength + 1> Sender;
  BoundedString<kFbbCallLength + 1> Recipient;
  BoundedString<12> Bid;
  FbbTitle Title;
};

// Reads the record of the layout whose long has long_size bytes (8 or 4)
// from bytes[0, n); false when n is shorter than that layout's record.
bool ParseDirmesRecord(const unsigned char* bytes, std::size_t n, std::size_t long_size,
                       DirmesRecord& record);

// True when record is the header of the message with the command line's
// type, sender (from) and recipient (to).
bool DirmesRecordIsMessage(const DirmesRecord& record, std::string_view type, std::string_view from,
                           std::string_view to);

// The title of the message (type, from, to) from record 0 of the dirmes.sys
// at path; false, with title empty, when there is none.
bool ReadDirmesTitle(const char* path, std::string_view type, std::string_view from,
                     std::string_view to, FbbTitle& title);

// The path of FBB's dirmes.sys: in the directory of the "data" setting of
// the first fbb.conf that can be read of $FBBCONF, /etc/ax25/fbb/fbb.conf,
// /etc/ax25/fbb.conf, /usr/local/etc/ax25/fbb/fbb.conf and
// /usr/local/etc/ax25/fbb.conf (FBB's default /var/ax25/fbb when it has no
// such line). No fbbgetconf runs: a filter run must stay fast. False when
// no fbb.conf can be read or its data directory is relative (FBB resolves it
// from its own directory, not the filter's).
bool FindDirmesPath(char* out, std::size_t size);

// FindDirmesPath and ReadDirmesTitle in one.
bool FindHeldTitle(std::string_view type, std::string_view from, std::string_view to,
                   FbbTitle& title);

}  // namespace msgsieve

#endif  // MSGSIEVE_HOST_FBB_DIRMES_H_
