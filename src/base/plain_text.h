// Text for a person on a terminal, from the sysop's commands (--help,
// --check, --explain): lines end in LF alone, and values that came from a
// file are shown quoted, with every byte that is no printable ASCII as an
// escape, so that blanks, CRs and LFs in them can be seen.
#ifndef MSGSIEVE_BASE_PLAIN_TEXT_H_
#define MSGSIEVE_BASE_PLAIN_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/io_error.h"
#include "base/text_file.h"

namespace msgsieve {

// An open channel and the check site of its writes.
struct PlainOut {
  TextFile& file;
  CheckSite site;
};

void Put(PlainOut& out, std::string_view text);
void PutInt(PlainOut& out, std::int64_t value);
// "text", with \" \\ \r \n \t and \xNN for the other bytes below 32 or
// above 126.
void PutQuoted(PlainOut& out, std::string_view text);
// How PutQuoted shows one byte: into out (4 bytes at most), its length.
std::size_t QuoteByte(char c, char* out);
void NewLine(PlainOut& out);
inline void PutLine(PlainOut& out, std::string_view text) {
  Put(out, text);
  NewLine(out);
}

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_PLAIN_TEXT_H_
