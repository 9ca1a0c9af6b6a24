// Helpers for unit tests: a scratch directory that is also the FBB directory
// of the test, and whole-file reads and writes.
#ifndef MSGSIEVE_TESTS_UNIT_TEST_SUPPORT_H_
#define MSGSIEVE_TESTS_UNIT_TEST_SUPPORT_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/open_message.h"
#include "run/run_state.h"

namespace msgsieve::testing {

// A fresh directory, set as $MSGSIEVE_FBB_DIR for the test's lifetime.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/msgsieve-unit.XXXXXX";
    path_ = ::mkdtemp(tmpl);
    ::setenv("MSGSIEVE_FBB_DIR", path_.c_str(), 1);
  }
  ~ScratchDir() {
    ::unsetenv("MSGSIEVE_FBB_DIR");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A run state on the heap: it holds four 64 KiB channel buffers.
inline std::unique_ptr<RunState> NewRunState() {
  return std::make_unique<RunState>();
}

// The lines of a CR LF text, without their line ends; a last line without
// CR LF counts as a line too.
inline std::vector<std::string> SplitCrLf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The lines joined, each ended by CR LF.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& line : lines) s += line + "\r\n";
  return s;
}

// Writes bytes as the run's message file (rs.params.Path) and opens it as the
// filter run does: WorkFile reads it from its first byte, MsgSize is set.
inline void OpenMessageFile(RunState& rs, const ScratchDir& dir, const std::string& bytes,
                            const std::string& name = "msg.txt") {
  WriteFile(dir.File(name), bytes);
  Assign(rs.params.Path, dir.File(name));
  OpenMessage(rs.params.Path, rs.io.WorkFile, rs.analysis.stats);
}

// Channels hold a large buffer: keep them on the heap.
inline std::unique_ptr<TextFile> NewChannel(const std::string& name) {
  auto f = std::make_unique<TextFile>();
  Bind(*f, name);
  return f;
}

inline std::unique_ptr<TextFile> OpenBytes(const ScratchDir& dir, const std::string& bytes) {
  WriteFile(dir.File("in.txt"), bytes);
  auto f = NewChannel(dir.File("in.txt"));
  EXPECT_EQ(OpenRead(*f), 0);
  return f;
}

inline std::string ReadLineOf(TextFile& f, std::size_t cap) {
  char target[255];
  unsigned char length = 0;
  EXPECT_EQ(ReadLineRaw(f, target, cap, &length), 0);
  return std::string(target, length);
}

inline bool IsAtEnd(TextFile& f) {
  bool at_end = false;
  EXPECT_EQ(AtEnd(f, &at_end), 0);
  return at_end;
}

// The unread bytes of a channel open for reading, up to the physical end.
inline std::string RestOf(TextFile& f) {
  std::string rest;
  for (;;) {
    std::string_view window;
    EXPECT_EQ(PeekBuffered(f, &window), 0);
    if (window.empty()) return rest;
    rest.append(window);
    Advance(f, window.size());
  }
}

// Runs step in a death test with the standard output sent to a file: the run
// must end with exit code `code` and the report "Runtime error NNN at
// <location>." on the standard output.
template <class Step>
void ExpectRunTimeError(const ScratchDir& dir, Step step, int code, const std::string& location) {
  const std::string out = dir.File("runtime-error.out");
  EXPECT_EXIT(
      {
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        step();
      },
      ::testing::ExitedWithCode(code), "");
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %s.\r\n", code, location.c_str());
  EXPECT_EQ(ReadFile(out), line);
}

}  // namespace msgsieve::testing

#endif  // MSGSIEVE_TESTS_UNIT_TEST_SUPPORT_H_
