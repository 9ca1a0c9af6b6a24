// CountLines must agree with reading line by line until the end, whatever
// the bytes: it decides whether the held-mail log was cut inside a record.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/io_error.h"
#include "core/text_file.h"
#include "test_support.h"

namespace msgsieve {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

std::int64_t LinesByReading(const std::string& path) {
  auto f = std::make_unique<TextFile>();
  Bind(*f, path);
  EXPECT_EQ(OpenRead(*f), kIoOk);
  BoundedString<20> line;
  std::int64_t n = 0;
  bool at_end = false;
  while (AtEnd(*f, &at_end) == kIoOk && !at_end) {
    EXPECT_EQ(ReadLine(*f, line), kIoOk);
    ++n;
  }
  Close(*f);
  return n;
}

std::int64_t LinesByCounting(const std::string& path) {
  auto f = std::make_unique<TextFile>();
  Bind(*f, path);
  EXPECT_EQ(OpenRead(*f), kIoOk);
  std::int64_t n = -1;
  EXPECT_EQ(CountLines(*f, &n), kIoOk);
  bool at_end = false;
  EXPECT_EQ(AtEnd(*f, &at_end), kIoOk);
  EXPECT_TRUE(at_end);
  Close(*f);
  return n;
}

TEST(CountLinesTest, AgreesWithReadingLineByLine) {
  ScratchDir dir;
  const std::string path = dir.File("log");
  const char* fixed[] = {"",          "A",        "A\r",        "A\r\n", "A\r\nB",
                         "\r\r\n\n",  "A\nB\r\n", "A\x1a\rB\r", "\x1a",  "\r\x1a\r",
                         "A\r\n\x1a", "\n",       "\r\n\r\n"};
  for (const char* bytes : fixed) {
    WriteFile(path, bytes);
    EXPECT_EQ(LinesByCounting(path), LinesByReading(path)) << ::testing::PrintToString(std::string(bytes));
  }
  // Random texts of few byte values, some longer than the channel buffer so
  // that a CR LF pair falls across a refill.
  std::mt19937 rng(7);
  const char alphabet[] = {'\r', '\n', 'a', 'b', '\r', '\n', 'x'};
  for (int round = 0; round < 300; ++round) {
    std::size_t size = round < 250 ? rng() % 200 : kChannelBufferSize - 100 + rng() % 200;
    std::string bytes(size, 'a');
    for (char& c : bytes) c = alphabet[rng() % sizeof alphabet];
    if (round % 7 == 0 && size > 0) bytes[rng() % size] = 26;
    WriteFile(path, bytes);
    ASSERT_EQ(LinesByCounting(path), LinesByReading(path)) << "round " << round;
  }
}

}  // namespace
}  // namespace msgsieve
