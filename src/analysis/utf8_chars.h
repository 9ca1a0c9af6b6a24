// UTF-8 text in the body statistics: for a board whose settings say the
// text is UTF-8, every well-formed sequence of two to four bytes (no
// overlong form, no surrogate, at most U+10FFFF) is one ordinary character.
// Every byte outside such a sequence keeps its class (analysis/
// char_classes.h), so random bytes, which rarely form a sequence, stay
// garbage.
//
// The bytes are first counted by class as for code page 437; FindUtf8
// then finds the sequences and gives what their bytes added to each
// counter, to be taken off again. It takes the text a block at a time and
// carries a sequence that a block cuts into the next one; one that the end
// of the text cuts is no sequence.
#ifndef MSGSIEVE_ANALYSIS_UTF8_CHARS_H_
#define MSGSIEVE_ANALYSIS_UTF8_CHARS_H_

#include <cstddef>
#include <cstdint>

namespace msgsieve {

// A sequence begun and not yet complete.
struct Utf8Pending {
  std::uint8_t need = 0;                         // continuation bytes still to come; 0: none begun
  std::uint8_t lo = 0x80, hi = 0xBF;             // the range of the next one
  std::uint8_t bytes = 0, garbage = 0, box = 0;  // its bytes so far, by class
};

// The complete sequences found so far: how many, their bytes, and how many
// of those are of the garbage and the box-drawing class.
struct Utf8Found {
  std::uint64_t sequences = 0;
  std::uint64_t bytes = 0;
  std::uint64_t garbage = 0;
  std::uint64_t box = 0;
};

// Takes the next block of the text.
void FindUtf8(const unsigned char* p, std::size_t n, Utf8Pending& pending, Utf8Found& found);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_UTF8_CHARS_H_
