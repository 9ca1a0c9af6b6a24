// Shared pieces of the fuzz harnesses: a private scratch FBB directory per
// process, whole-file helpers, reference readers that follow the channel
// rules on bytes in memory, and a checker of FBB's import file.
//
// A run-time error ends the product's run with _exit. The harnesses link
// with --wrap=_exit (fuzz_support.cc), so such an exit from inside the
// product aborts with a report instead of ending the fuzzer silently: the
// harnesses never provoke an I/O error, so every such exit is a finding.
#ifndef MSGSIEVE_FUZZ_FUZZ_SUPPORT_H_
#define MSGSIEVE_FUZZ_FUZZ_SUPPORT_H_

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Aborts with a message; libFuzzer saves the input that led here.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "PROPERTY VIOLATED: %s\n", what);
  if (!detail.empty()) {
    std::fprintf(stderr, "  detail (%zu bytes): ", detail.size());
    for (unsigned char c : detail.substr(0, 600)) {
      if (c >= 32 && c < 127) {
        std::fputc(c, stderr);
      } else {
        std::fprintf(stderr, "\\x%02X", c);
      }
    }
    std::fputc('\n', stderr);
  }
  std::abort();
}

inline void Expect(bool ok, const char* what, std::string_view detail = {}) {
  if (!ok) Fail(what, detail);
}

// True while product code runs: an _exit then is a run-time error.
inline bool g_in_product = false;

struct ProductScope {
  ProductScope() { g_in_product = true; }
  ~ProductScope() { g_in_product = false; }
};

// The process's scratch directory: created once, removed at exit.
inline const std::string& ScratchRoot() {
  static const std::string& root = *[] {
    const char* tmp = std::getenv("TMPDIR");
    auto* dir = new std::string(std::string(tmp && *tmp ? tmp : "/tmp") + "/msgsieve-fuzz.XXXXXX");
    if (::mkdtemp(dir->data()) == nullptr) Fail("cannot create the scratch directory");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchRoot(), ec);
    });
    return dir;
  }();
  return root;
}

// Makes the scratch root the working directory while it lives, so that the
// relative paths of the command lines and configurations land there; the
// paths libFuzzer was given stay valid outside it.
struct InScratch {
  int previous = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  InScratch() {
    if (::chdir(ScratchRoot().c_str()) != 0) Fail("cannot enter the scratch directory");
  }
  ~InScratch() {
    if (::fchdir(previous) != 0) Fail("cannot leave the scratch directory");
    ::close(previous);
  }
};

// A subdirectory of the scratch root (created when missing).
inline std::string ScratchDir(const std::string& name) {
  std::string dir = ScratchRoot() + "/" + name;
  ::mkdir(dir.c_str(), 0755);
  return dir;
}

inline void UseFbbDir(const std::string& dir) {
  ::setenv("MSGSIEVE_FBB_DIR", dir.c_str(), 1);
}

inline void WriteBytes(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot create a scratch file", path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) Fail("cannot write a scratch file", path);
    done += static_cast<std::size_t>(w);
  }
  ::close(fd);
}

// The file's bytes; *exists tells whether it was there.
inline std::string ReadBytes(const std::string& path, bool* exists = nullptr) {
  std::string out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (exists) *exists = fd >= 0;
  if (fd < 0) return out;
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r <= 0) break;
    out.append(buf, static_cast<std::size_t>(r));
  }
  ::close(fd);
  return out;
}

inline bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Points the standard output at a scratch file, emptied; gives its path.
// Called for every input: libFuzzer may have redirected fd 1 meanwhile.
inline std::string CaptureStdout() {
  static const std::string path = ScratchRoot() + "/stdout.txt";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot create the stdout capture");
  ::dup2(fd, 1);
  ::close(fd);
  return path;
}

// Reads bytes in memory by the channel rules: a line ends at a CR (an LF
// right after it is skipped), a lone LF is ordinary, a byte 26 ends the text,
// a longer line is cut to cap and its rest skipped.
struct RefReader {
  std::string_view s;
  std::size_t pos = 0;

  bool AtEnd() const { return pos == s.size() || s[pos] == 26; }

  std::string ReadLine(std::size_t cap) {
    std::size_t cr = std::min(s.find('\r', pos), s.size());
    std::size_t line_end = std::min(s.substr(0, cr).find('\x1a', pos), cr);
    std::string line(s.substr(pos, std::min(line_end - pos, cap)));
    pos = line_end;
    if (line_end < s.size() && s[line_end] == '\r') {  // past the CR and an LF after it
      ++pos;
      if (pos < s.size() && s[pos] == '\n') ++pos;
    }
    return line;
  }
};

// ParseInt by the rules, written plainly: blanks, sign, decimal digits or "$"
// and hexadecimal digits, nothing else; decimal magnitude at most 2^31 - 1,
// hexadecimal at most 32 bits (two's complement, the sign applied to it).
struct RefParsed {
  std::int32_t value = 0;
  bool ok = false;
};

inline RefParsed RefParseInt(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  bool hex = i < t.size() && t[i] == '$';
  if (hex) ++i;
  std::string digits(t.substr(i));
  if (digits.empty()) return {};
  const char* allowed = hex ? "0123456789ABCDEFabcdef" : "0123456789";
  if (digits.find_first_not_of(allowed) != std::string::npos) return {};
  std::size_t first = digits.find_first_not_of('0');
  std::string significant = first == std::string::npos ? "0" : digits.substr(first);
  if (significant.size() > (hex ? 8u : 10u)) return {};
  unsigned long long m = std::stoull(significant, nullptr, hex ? 16 : 10);
  if (!hex && m > 2147483647ull) return {};
  std::uint32_t bits = static_cast<std::uint32_t>(m);
  if (negative) bits = 0u - bits;
  return {static_cast<std::int32_t>(bits), true};
}

// An import file as a run may find it: one message, then an end-of-file
// mark that appending cuts off.
inline constexpr std::string_view kOldImport =
    "SP QQ0AAA < QQ9ZZZ\r\nold\r\n\r\nbody\r\n/EX\r\n\x1a";

// What was appended to kOldImport: checks that the old message stays and
// the mark is gone, and gives the rest.
inline std::string_view CutOldImport(std::string_view bytes) {
  std::string_view old = kOldImport.substr(0, kOldImport.size() - 1);
  Expect(bytes.substr(0, old.size()) == old, "the old import content stays", bytes);
  return bytes.substr(old.size());
}

// FBB reads its import file in pieces of at most 79 bytes that end after an
// LF; a piece beginning with "/EX", "/AB" or "/AC" (any case) is a command.
inline std::vector<std::string_view> ImportPieces(std::string_view bytes) {
  std::vector<std::string_view> pieces;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = pos;
    while (end < bytes.size() && end - pos < 79) {
      if (bytes[end++] == '\n') break;
    }
    pieces.push_back(bytes.substr(pos, end - pos));
    pos = end;
  }
  return pieces;
}

inline bool IsCommandPiece(std::string_view p) {
  if (p.size() < 3 || p[0] != '/') return false;
  char a = static_cast<char>(p[1] & ~0x20), b = static_cast<char>(p[2] & ~0x20);
  return (a == 'E' && b == 'X') || (a == 'A' && (b == 'B' || b == 'C'));
}

// Checks that bytes, as FBB reads them, are whole messages: a send line "SP
// ...", a subject line, body pieces none of which is a command, and an end
// line "/EX" standing on a line of its own. Gives the messages' texts, from
// the send line up to the end line's CR LF.
inline std::vector<std::string_view> ParseImport(std::string_view bytes) {
  enum { kOut, kSubject, kBody } state = kOut;
  std::vector<std::string_view> messages;
  std::size_t message_start = 0, at = 0;
  bool after_line_end = true;  // the bytes so far end in CR LF
  for (std::string_view p : ImportPieces(bytes)) {
    std::size_t end = at + p.size();
    bool line_end = end >= 2 && bytes.substr(end - 2, 2) == "\r\n";
    switch (state) {
      case kOut:
        Expect(after_line_end && p.substr(0, 3) == "SP " && line_end,
               "import file: no whole send line", p);
        message_start = at;
        state = kSubject;
        break;
      case kSubject:
        if (line_end) state = kBody;
        break;
      case kBody:
        if (IsCommandPiece(p)) {
          // The detail: the body's last 300 bytes up to the command piece.
          std::size_t from = at > message_start + 300 ? at - 300 : message_start;
          Expect(p == "/EX\r\n" && after_line_end, "import file: a command piece in a body",
                 bytes.substr(from, at + p.size() - from));
          messages.push_back(bytes.substr(message_start, at + p.size() - message_start));
          state = kOut;
        }
        break;
    }
    after_line_end = line_end;
    at = end;
  }
  Expect(state == kOut, "import file: the last message has no end line",
         bytes.substr(message_start));
  return messages;
}

// The lines of a message text (split at CR LF; a lone LF stays in its line).
inline std::vector<std::string_view> SplitCrLf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

}  // namespace fuzz

#endif  // MSGSIEVE_FUZZ_FUZZ_SUPPORT_H_
