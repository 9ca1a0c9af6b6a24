// Near misses: a value of the configuration that was plainly meant as one of
// its words (a keyword or an alarm mode) but is not written so, and so asks
// for nothing.
//
// A value is a near miss of a word when it is not the word itself and
//   - equals it once letter case, blanks and punctuation are left out
//     ("heldmail", "Report ", "HELD-MAIL"), or
//   - is within two edits of it (a byte inserted, left out, changed, or two
//     neighbours swapped; letter case aside): "HELDMAL", "REPROT", "BEEEP".
//     A word of n letters takes at most n - 1 edits, so that a short value
//     is not taken for the two-letter CW.
#ifndef MSGSIEVE_CHECK_NEAR_MISS_H_
#define MSGSIEVE_CHECK_NEAR_MISS_H_

#include <cstddef>
#include <string_view>

namespace msgsieve {

// The edits (insert, delete, change, swap of neighbours) from a to b, letter
// case aside; values longer than kNearMissLongest count as far.
inline constexpr std::size_t kNearMissLongest = 32;
int EditsBetween(std::string_view a, std::string_view b);

bool IsNearMiss(std::string_view value, std::string_view word);

// The word of words[0, count) that value is a near miss of, the nearest
// first (the earlier one on a tie); empty when there is none.
std::string_view NearMissOf(std::string_view value, const std::string_view* words,
                            std::size_t count);

}  // namespace msgsieve

#endif  // MSGSIEVE_CHECK_NEAR_MISS_H_
