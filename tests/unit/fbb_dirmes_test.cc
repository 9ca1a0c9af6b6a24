/*
 * Checks that a message's title can be read from record 0 of dirmes.sys, and where that file is
 * looked for. Record builds the bytes of one record; TitleOf writes them to a scratch file and
 * reads them back with ReadDirmesTitle, which yields a title only when type, sender and recipient
 * fit the record. That reader is not told the width of a long and has to find the layout itself.
 * The last test depends on FBBCONF instead and needs no record.
 */
#include "host/fbb_dirmes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "test_support.h"

namespace msgsieve {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

// A record as FBB writes it: long_size bytes a long, NUL-padded texts.
std::string Record(std::size_t long_size, char type, const std::string& from, const std::string& to,
                   const std::string& title, std::int64_t number = 103) {
  std::string r;
  r += type;
  r += 'N';
  for (int i = 0; i < 3; ++i) {
    char bytes[8] = {};
    // With 4-byte longs this copies the first half of the 64-bit number, which holds the value 103
    // only on a little-endian host.
    std::memcpy(bytes, &number, long_size);
    r.append(bytes, long_size);
  }
  // A text that fills its width gets no NUL: a title of 61 characters takes the whole field.
  auto field = [&r](std::size_t width, const std::string& text) {
    std::string f = text.substr(0, width);
    f.resize(width, '\0');
    r += f;
  };
  field(7, "QQ0FWD");
  field(41, "route");
  field(7, from);
  field(7, to);
  field(13, "4711_QQ9ZZZ");
  field(61, title);
  // The fields so far take 162 bytes with 8-byte longs and 150 with 4-byte ones; the rest of the
  // record is filled with x.
  r.resize(long_size == 8 ? kDirmesRecordSize64 : kDirmesRecordSize32, 'x');
  return r;
}

std::string TitleOf(const std::string& file_bytes, std::string_view type = "B",
                    std::string_view from = "QQ9ZZZ", std::string_view to = "ALL") {
  ScratchDir dir;
  WriteFile(dir.File("dirmes.sys"), file_bytes);
  FbbTitle title;
  const bool found = ReadDirmesTitle(dir.File("dirmes.sys").c_str(), type, from, to, title);
  // Every use of this helper thus also checks that the result is true exactly when the title is
  // not empty.
  EXPECT_EQ(found, !title.Empty());
  return std::string(title.View());
}

TEST(FbbDirmesTest, BothLayoutsGiveTheTitleAndTheNumbers) {
  for (std::size_t long_size : {std::size_t{8}, std::size_t{4}}) {
    SCOPED_TRACE(long_size);
    const std::string r = Record(long_size, 'B', "QQ9ZZZ", "ALL", "Club news");
    DirmesRecord parsed;
    ASSERT_TRUE(ParseDirmesRecord(reinterpret_cast<const unsigned char*>(r.data()), r.size(),
                                  long_size, parsed));
    EXPECT_EQ(parsed.Number, 103);
    EXPECT_EQ(parsed.Date, 103);
    EXPECT_EQ(parsed.Sender.View(), "QQ9ZZZ");
    EXPECT_EQ(parsed.Recipient.View(), "ALL");
    EXPECT_EQ(parsed.Bid.View(), "4711_QQ9ZZZ");
    // A file of more records: record 0 only.
    EXPECT_EQ(TitleOf(r + Record(long_size, 'B', "QQ9ZZZ", "ALL", "Other")), "Club news");
  }
}

TEST(FbbDirmesTest, AShortOrMissingFileHasNoTitle) {
  const std::string r = Record(8, 'B', "QQ9ZZZ", "ALL", "Club news");
  // One byte less than the smaller layout, so neither layout fits.
  EXPECT_EQ(TitleOf(r.substr(0, kDirmesRecordSize32 - 1)), "");
  EXPECT_EQ(TitleOf(""), "");
  FbbTitle title;
  EXPECT_FALSE(ReadDirmesTitle("/nonexistent/dirmes.sys", "B", "QQ9ZZZ", "ALL", title));
  // 194 to 221 bytes can only be the 32-bit layout.
  EXPECT_EQ(TitleOf(Record(4, 'B', "QQ9ZZZ", "ALL", "Short build")), "Short build");
}

TEST(FbbDirmesTest, AnotherMessagesRecordIsNotUsed) {
  const std::string r = Record(8, 'P', "QQ0BBS", "QQ0AAA", "HOLD: Nr");
  EXPECT_EQ(TitleOf(r, "P", "QQ9ZZZ", "QQ0AAA"), "");
  EXPECT_EQ(TitleOf(r, "P", "QQ0BBS", "QQ0AAB"), "");
  EXPECT_EQ(TitleOf(r, "B", "QQ0BBS", "QQ0AAA"), "");  // the type byte differs
  // As FBB stores them: upper case, at most 6 characters.
  EXPECT_EQ(TitleOf(r, "p", "qq0bbs", "QQ0AAA-15"), "HOLD: Nr");
  // A type byte 0 leaves the type out.
  EXPECT_EQ(TitleOf(Record(8, '\0', "QQ0BBS", "QQ0AAA", "Any type"), "X", "QQ0BBS", "QQ0AAA"),
            "Any type");
}

TEST(FbbDirmesTest, TitleEndsAtItsNulAndHoldsSixtyCharacters) {
  // The length 12 is passed because a string made from the literal alone would end at the NUL and
  // never hold "after".
  EXPECT_EQ(TitleOf(Record(8, 'B', "QQ9ZZZ", "ALL", std::string("Before\0after", 12))), "Before");
  const std::string sixty(60, 'T');
  EXPECT_EQ(TitleOf(Record(8, 'B', "QQ9ZZZ", "ALL", sixty)), sixty);
  // A field without its NUL gives its first 60 bytes.
  EXPECT_EQ(TitleOf(Record(8, 'B', "QQ9ZZZ", "ALL", sixty + "U")), sixty);
  // An empty title is no title.
  EXPECT_EQ(TitleOf(Record(8, 'B', "QQ9ZZZ", "ALL", "")), "");
}

TEST(FbbDirmesTest, DataDirectoryFromFbbConf) {
  ScratchDir dir;
  char path[4096];
  ::setenv("FBBCONF", dir.File("fbb.conf").c_str(), 1);
  // The slash that ends this value is not doubled in the path; the next value has none, and one is
  // put in.
  WriteFile(dir.File("fbb.conf"), "# test\ndata = /var/x/\n");
  ASSERT_TRUE(FindDirmesPath(path, sizeof path));
  EXPECT_STREQ(path, "/var/x/dirmes.sys");
  WriteFile(dir.File("fbb.conf"), "  DATA=/var/y\n");
  ASSERT_TRUE(FindDirmesPath(path, sizeof path));
  EXPECT_STREQ(path, "/var/y/dirmes.sys");
  WriteFile(dir.File("fbb.conf"), "version = 7.0.11\n");
  ASSERT_TRUE(FindDirmesPath(path, sizeof path));
  EXPECT_STREQ(path, "/var/ax25/fbb/dirmes.sys");
  // A directory that is not absolute gives no path at all, not even the default one used when the
  // key is absent.
  WriteFile(dir.File("fbb.conf"), "data = var/fbb\n");
  EXPECT_FALSE(FindDirmesPath(path, sizeof path));
  ::unsetenv("FBBCONF");
}

}  // namespace
}  // namespace msgsieve
