/*
 * Checks the escaping that puts a blank before an import command wherever the importer could take
 * it for the start of a line. The first tests call IsImportCommand and EscapeImportLine directly;
 * the later ones write through a TextFile in import mode and mostly take the result of Escape as
 * the expected text. A piece starts at the line start, after an LF and after 79 written bytes, and
 * `fill` carries the position in it from one call to the next.
 */
#include "base/import_escape.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/text_file.h"
#include "test_support.h"

namespace msgsieve {
namespace {

std::string Escape(const std::string& line) {
  // A blank is added only before a command of at least three bytes, so twice the length is ample.
  // The extra byte keeps the buffer from being empty for an empty line.
  std::vector<char> out(2 * line.size() + 1);
  std::size_t fill = 0;
  return std::string(out.data(), EscapeImportLine(line, &fill, out.data()));
}

TEST(ImportEscapeTest, IsImportCommand) {
  // The first three characters decide, so longer words such as "/EXIT" count too.
  for (const char* command : {"/EX", "/ex", "/eX", "/AB", "/ab", "/Ac", "/aC", "/EXIT", "/abc"}) {
    EXPECT_TRUE(IsImportCommand(command)) << command;
  }
  // " /EX" matters most here: a command that has its blank is no longer one.
  for (const char* other : {"", "/", "/E", "/A", "/AD", "/EY", " /EX", "EX", "\\EX", "//EX"}) {
    EXPECT_FALSE(IsImportCommand(other)) << other;
  }
}

struct EscapeCase {
  const char* what;
  std::string line;
  std::string escaped;
};

TEST(ImportEscapeTest, BlankBeforeEveryCommandAtAPieceStart) {
  // 79 and 158 are one and two full pieces; 78 and 80 miss the boundary by one byte on either
  // side.
  const std::string a78(78, 'a'), a79(79, 'a'), a80(80, 'a'), a158(158, 'a');
  const EscapeCase cases[] = {
      {"line start", "/EX", " /EX"},
      {"any letter case", "/aB trailing", " /aB trailing"},
      {"longer word", "/EXIT", " /EXIT"},
      {"no command", "/EY and /", "/EY and /"},
      {"not at a piece start", "text /EX", "text /EX"},
      {"after a lone LF", "a\n/ex", "a\n /ex"},
      {"after every LF", "\n/AB\n\n/AC", "\n /AB\n\n /AC"},
      {"CR starts no piece", "a\r/EX", "a\r/EX"},
      {"after 79 bytes", a79 + "/EX", a79 + " /EX"},
      {"after 158 bytes", a158 + "/Ac", a158 + " /Ac"},
      {"78 bytes is inside the piece", a78 + "/EX", a78 + "/EX"},
      {"80 bytes is inside the piece", a80 + "/EX", a80 + "/EX"},
      // " /EX" and 75 more bytes fill the first piece, so the second "/EX"
      // starts the next one; not counting the blank would miss it.
      {"inserted blanks count", "/EX" + std::string(75, 'b') + "/EX",
       " /EX" + std::string(75, 'b') + " /EX"},
      {"count restarts after LF", "ab\n" + a78 + "/EX" + "\n" + a79 + "/EX",
       "ab\n" + a78 + "/EX" + "\n" + a79 + " /EX"},
      {"LF as the 79th byte", a78 + "\n/EX", a78 + "\n /EX"},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(Escape(c.line), c.escaped) << c.what;
  }
}

TEST(ImportEscapeTest, LineEscapedInPartsEqualsLineEscapedWhole) {
  std::string line;
  // The runs of x grow from 0 to 39 bytes. Every third one is followed by an LF and "/AB", the
  // others by "/ex", so commands stand both at piece starts and inside pieces.
  for (int i = 0; i < 40; ++i) line += std::string(i % 83, 'x') + (i % 3 ? "/ex" : "\n/AB");
  const std::string whole = Escape(line);
  // Both ends are included, so either part may be empty.
  for (std::size_t cut = 0; cut <= line.size(); ++cut) {
    // A part sees no byte of the next one: cuts inside a command are the
    // writer's matter (see ChannelEscapesACommandAcrossItsAssemblyLimit).
    if ((cut >= 1 && line[cut - 1] == '/') || (cut >= 2 && line[cut - 2] == '/')) continue;
    std::vector<char> out(2 * line.size());
    // Shared by both calls. Were it reset for the second part, a "/ex" right after the cut would
    // look like a line start and get a blank that the whole line does not have.
    std::size_t fill = 0;
    std::size_t n = EscapeImportLine(std::string_view(line).substr(0, cut), &fill, out.data());
    n += EscapeImportLine(std::string_view(line).substr(cut), &fill, out.data() + n);
    EXPECT_EQ(std::string(out.data(), n), whole) << "cut at " << cut;
  }
}

// Writes each line through a channel, in the given import mode, in chunks of
// `chunk` bytes; gives what reached the file.
std::string WriteThroughChannel(const std::vector<std::string>& lines, bool import_mode,
                                std::size_t chunk) {
  testing::ScratchDir dir;
  auto f = std::make_unique<TextFile>();
  Bind(*f, dir.File("import.txt"));
  EXPECT_EQ(Create(*f), 0);
  SetImportMode(*f, import_mode);
  for (const std::string& line : lines) {
    // An empty line makes no Write at all, only the EndLine below.
    for (std::size_t at = 0; at < line.size(); at += chunk) {
      EXPECT_EQ(Write(*f, std::string_view(line).substr(at, chunk)), 0);
    }
    EXPECT_EQ(EndLine(*f), 0);
  }
  EXPECT_EQ(Close(*f), 0);
  return testing::ReadFile(dir.File("import.txt"));
}

TEST(ImportEscapeTest, ChannelInImportModeEscapesEachLineAsAWhole) {
  // Each round adds 44 bytes, which does not divide 79, so the commands fall at changing places
  // within the pieces.
  std::string long_line;  // longer than the channel assembles at once
  while (long_line.size() < 3 * kImportLineSize) long_line += std::string(41, 'z') + "/Ex";
  const std::vector<std::string> lines = {
      "/EX", "SP QQ0AAA < QQ0BBB", std::string(79, 'a') + "/ab", long_line, "", "/AC"};
  std::string escaped, plain;
  for (const std::string& line : lines) {
    // Escape begins at zero for each line, so the channel too must restart its count at every line
    // end.
    escaped += Escape(line) + "\r\n";
    plain += line + "\r\n";
  }
  // Writes of 1 byte split every command, so the result is right only if the channel gathers text
  // across writes before it escapes.
  for (std::size_t chunk : {1, 5, 79, 100000}) {
    SCOPED_TRACE("writes of " + std::to_string(chunk) + " bytes");
    EXPECT_TRUE(WriteThroughChannel(lines, true, chunk) == escaped);
    EXPECT_TRUE(WriteThroughChannel(lines, false, chunk) == plain);
  }
}

TEST(ImportEscapeTest, ChannelEscapesACommandAcrossItsAssemblyLimit) {
  // The LF ends a piece, so the "/EX" after it starts one; it straddles the
  // point where the channel escapes the first part of the long line.
  for (std::size_t lf_at : {kImportLineSize - 3, kImportLineSize - 2}) {
    // With the LF at kImportLineSize - 3 the first kImportLineSize bytes end in "/E", with it at -
    // 2 they end in "/". These are the two cuts inside a command that the test in parts leaves
    // out.
    const std::string line = std::string(lf_at, 'a') + "\n/EX" + std::string(10, 'b');
    EXPECT_EQ(WriteThroughChannel({line}, true, line.size()), Escape(line) + "\r\n")
        << "LF at " << lf_at;
  }
}

TEST(ImportEscapeTest, PendingImportLineIsWrittenAtClose) {
  testing::ScratchDir dir;
  auto f = std::make_unique<TextFile>();
  Bind(*f, dir.File("import.txt"));
  ASSERT_EQ(Create(*f), 0);
  SetImportMode(*f, true);
  EXPECT_EQ(Write(*f, "/ex without line end"), 0);
  // No EndLine came before, so Close itself has to escape and write the pending text, and it adds
  // no line end.
  EXPECT_EQ(Close(*f), 0);
  EXPECT_EQ(testing::ReadFile(dir.File("import.txt")), " /ex without line end");
}

TEST(ImportEscapeTest, ImportModeOffWritesFramingLinesUnchanged) {
  testing::ScratchDir dir;
  auto f = std::make_unique<TextFile>();
  Bind(*f, dir.File("import.txt"));
  ASSERT_EQ(Create(*f), 0);
  EXPECT_EQ(WriteLine(*f, "SP QQ0AAA < QQ0BBB"), 0);
  SetImportMode(*f, true);
  EXPECT_EQ(WriteLine(*f, "/EX"), 0);
  // The same "/EX" is escaped as body text but must stay a command as the closing line, so the
  // mode is switched off before that line is written.
  SetImportMode(*f, false);
  EXPECT_EQ(WriteLine(*f, "/EX"), 0);
  EXPECT_EQ(Close(*f), 0);
  EXPECT_EQ(testing::ReadFile(dir.File("import.txt")), "SP QQ0AAA < QQ0BBB\r\n /EX\r\n/EX\r\n");
}

}  // namespace
}  // namespace msgsieve
