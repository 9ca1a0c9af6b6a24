/*
 * Finds the word that a mistyped value comes nearest to. Nearness ranks one pair: SameLetters
 * gives 0, otherwise EditsBetween gives a count that must stay within the word's limit, and kFar
 * stands for no match. NearMissOf keeps the lowest rank over a list, while IsNearMiss asks about a
 * single word.
 */
#include "check/near_miss.h"

#include "base/bounded_string.h"

namespace msgsieve {

namespace {

constexpr int kMostEdits = 2;
constexpr int kFar = 1 << 20;

bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Equal once case, blanks and punctuation are left out.
bool SameLetters(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && !IsLetterOrDigit(a[i])) ++i;
    while (j < b.size() && !IsLetterOrDigit(b[j])) ++j;
    // Both must run out together: "HELD" against "HELDMAIL" ends on one side only and is unequal.
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (ToUpper(a[i]) != ToUpper(b[j])) return false;
    ++i;
    ++j;
  }
}

int Smallest(int a, int b, int c) {
  const int ab = a < b ? a : b;
  return ab < c ? ab : c;
}

}  // namespace

int EditsBetween(std::string_view a, std::string_view b) {
  if (a.size() > kNearMissLongest || b.size() > kNearMissLongest) return kFar;
  // Rows of the optimal-string-alignment distance: two rows back for swaps.
  int back2[kNearMissLongest + 1], back1[kNearMissLongest + 1], row[kNearMissLongest + 1];
  for (std::size_t j = 0; j <= b.size(); ++j) back1[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int change = ToUpper(a[i - 1]) == ToUpper(b[j - 1]) ? 0 : 1;
      row[j] = Smallest(back1[j] + 1, row[j - 1] + 1, back1[j - 1] + change);
      // A swap costs one edit on top of the value two rows up: "REPROT" to "REPORT" gives 1, where
      // two changes would give 2. back2 is first filled after row 1, so i > 1 must be tested
      // before it is read.
      if (i > 1 && j > 1 && ToUpper(a[i - 1]) == ToUpper(b[j - 2]) &&
          ToUpper(a[i - 2]) == ToUpper(b[j - 1]) && back2[j - 2] + 1 < row[j]) {
        row[j] = back2[j - 2] + 1;
      }
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
      back2[j] = back1[j];
      back1[j] = row[j];
    }
  }
  return back1[b.size()];
}

namespace {

// How near value is to word: 0 for the same letters, else the edits; kFar
// when it is no near miss.
int Nearness(std::string_view value, std::string_view word) {
  if (value == word) return kFar;
  if (SameLetters(value, word)) return 0;
  // CW allows 2 - 1 = 1 edit, so "CX" is near and "AB" is not; REPORT allows 2, the smaller of 5
  // and kMostEdits.
  const int most = static_cast<int>(word.size()) - 1 < kMostEdits
                       ? static_cast<int>(word.size()) - 1
                       : kMostEdits;
  const int edits = EditsBetween(value, word);
  return edits <= most ? edits : kFar;
}

}  // namespace

bool IsNearMiss(std::string_view value, std::string_view word) {
  return Nearness(value, word) != kFar;
}

std::string_view NearMissOf(std::string_view value, const std::string_view* words,
                            std::size_t count) {
  std::string_view best;
  int best_nearness = kFar;
  for (std::size_t i = 0; i < count; ++i) {
    // An exact match later in the list also discards a near miss already found.
    if (value == words[i]) return std::string_view();
    const int n = Nearness(value, words[i]);
    if (n < best_nearness) {
      best = words[i];
      best_nearness = n;
    }
  }
  return best;
}

}  // namespace msgsieve
