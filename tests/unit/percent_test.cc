#include "base/percent.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace msgsieve {
namespace {

struct PercentCase {
  std::uint64_t part, whole;
  int percent;
};

TEST(PercentTest, KnownValues) {
  const std::uint64_t max = UINT64_MAX;
  const PercentCase cases[] = {
      {1, 10, 10},
      {29, 100, 29},
      {57, 100, 57},
      {58, 100, 58},
      {61, 100, 60},
      {122, 200, 60},
      {1, 11, 9},
      {999, 10000, 9},
      {1, 1, 100},
      {0, 7, 0},
      {32767, 32767, 100},
      {1, 32767, 0},
      // Counts beyond 16 and 32 bits stay exact.
      {3'000'000'000, 4'000'000'000, 75},
      {1ull << 62, 1ull << 63, 50},
      {61'000'000'000'000, 100'000'000'000'000, 60},
      {max, max, 100},
      // The quotient is rounded to 40 bits before the multiplication: a part
      // one short of the whole rounds up to 1.
      {max - 1, max, 100},
  };
  for (const PercentCase& c : cases) {
    EXPECT_EQ(PercentOf(c.part, c.whole), c.percent) << c.part << " / " << c.whole;
  }
}

TEST(PercentTest, IntegerPartOfTheRatioExceptExactly61) {
  for (std::uint64_t whole = 1; whole < 2000; ++whole) {
    for (std::uint64_t part = 1; part <= whole; ++part) {
      int want = static_cast<int>(100 * part / whole);
      if (100 * part == 61 * whole) want = 60;
      if (PercentOf(part, whole) != want) {
        ADD_FAILURE() << part << " / " << whole << " gives " << PercentOf(part, whole) << ", want "
                      << want;
        return;
      }
    }
  }
}

TEST(PercentTest, DependsOnlyOnTheRatio) {
  // q is the same rational for part * k / whole * k, so it rounds the same.
  const std::uint64_t factors[] = {3, 1'000'003, 1ull << 32, (1ull << 40) + 3, 4'294'967'311};
  for (std::uint64_t k : factors) {
    for (std::uint64_t whole : {7, 100, 997, 1999}) {
      for (std::uint64_t part = 1; part <= whole; part += whole / 7 + 1) {
        EXPECT_EQ(PercentOf(part * k, whole * k), PercentOf(part, whole))
            << part << " * " << k << " / " << whole << " * " << k;
      }
    }
  }
}

}  // namespace
}  // namespace msgsieve
