// Texts put together in a caller's buffer, and numbers read from a text,
// as the C library's snprintf and sscanf do them for the few forms the
// program uses: the program links neither, so that their formatting and
// parsing machinery (floating point, wide characters, locales) is not part
// of every run's start-up.
//
// A FormatBuffer keeps the first size - 1 characters put into it and counts
// all of them: EndFormat ends the text with a NUL and gives the count, which
// is the length the whole text would have (more than fits when it was cut),
// as snprintf gives it.
#ifndef MSGSIEVE_BASE_FORMAT_BUFFER_H_
#define MSGSIEVE_BASE_FORMAT_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace msgsieve {

struct FormatBuffer {
  char* out = nullptr;
  std::size_t size = 0;    // of out, the NUL included; at least 1
  std::size_t length = 0;  // characters put so far, those cut included
};

FormatBuffer StartFormat(char* out, std::size_t size);
// "%s", "%.*s"
void PutText(FormatBuffer& b, std::string_view text);
// "%d", "%ld", "%lld"; with width, "%0<width>d": zeros after the sign until
// the sign and the digits take width characters.
void PutDecimal(FormatBuffer& b, std::int64_t value, int width = 0);
// "%0<width>llu"
void PutUnsigned(FormatBuffer& b, std::uint64_t value, int width = 0);
// "%0<width>X": upper-case hexadecimal digits.
void PutHex(FormatBuffer& b, std::uint64_t value, int width = 0);
// Ends the text with a NUL; gives the length of the whole text.
int EndFormat(FormatBuffer& b);

// What sscanf's "%<width>llu" and "%<width>lld" read at *p: blanks of
// every kind skipped, then at most width characters of an optional sign and
// decimal digits. False, *p where the number should begin, when there is
// no digit. A value out of range is the nearest one in range (an unsigned
// one the largest); a negative unsigned one is taken modulo 2^64.
bool ScanUnsigned(const char** p, int width, std::uint64_t* value);
bool ScanSigned(const char** p, int width, std::int64_t* value);
// A blank in a scanf format: skips white space of every kind.
void SkipWhiteSpace(const char** p);

}  // namespace msgsieve

#endif  // MSGSIEVE_BASE_FORMAT_BUFFER_H_
