// Helpers for unit tests: a scratch directory that is also the FBB directory
// of the test, and whole-file reads and writes.
#ifndef MSGSIEVE_TESTS_UNIT_TEST_SUPPORT_H_
#define MSGSIEVE_TESTS_UNIT_TEST_SUPPORT_H_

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

#include "core/run_state.h"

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
inline std::unique_ptr<RunState> NewRunState() { return std::make_unique<RunState>(); }

}  // namespace msgsieve::testing

#endif  // MSGSIEVE_TESTS_UNIT_TEST_SUPPORT_H_
