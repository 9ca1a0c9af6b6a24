// The functions of src/run/musl_support.cc against plain byte loops, in a
// program linked with musl as msgsieve is: every length up to 300 at every
// start within 16 bytes of an alignment, the byte looked for at every
// place, copies that overlap by any amount in either direction; and the
// error texts that the program prints. Prints the first difference and
// exits 1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kSize = 400;
int g_failures = 0;

// Called through pointers the compiler cannot see through, so that every
// call reaches the function under test (the file is also built with
// -fno-builtin, and its byte loops are not turned into library calls).
void* (*volatile g_memchr)(const void*, int, std::size_t) = memchr;
void* (*volatile g_memrchr)(const void*, int, std::size_t) = memrchr;
void* (*volatile g_memcpy)(void*, const void*, std::size_t) = memcpy;
void* (*volatile g_memmove)(void*, const void*, std::size_t) = memmove;

void Fail(const char* what, std::size_t a, std::size_t b, std::size_t c) {
  if (++g_failures <= 5) std::printf("musl_support: %s wrong at %zu %zu %zu\n", what, a, b, c);
}

const unsigned char* SlowChr(const unsigned char* p, unsigned char c, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == c) return p + i;
  }
  return nullptr;
}

const unsigned char* SlowRChr(const unsigned char* p, unsigned char c, std::size_t n) {
  for (std::size_t i = n; i > 0; --i) {
    if (p[i - 1] == c) return p + i - 1;
  }
  return nullptr;
}

void Fill(unsigned char* p, unsigned seed) {
  for (std::size_t i = 0; i < kSize; ++i) p[i] = static_cast<unsigned char>((i * 7 + seed) % 251);
}

void Searches() {
  alignas(16) unsigned char buf[kSize];
  for (std::size_t start = 0; start < 16; ++start) {
    for (std::size_t n = 0; n + start <= 300; ++n) {
      // Nothing to find, then the byte at each place, then at two places.
      std::memset(buf, 'a', kSize);
      const unsigned char* p = buf + start;
      if (g_memchr(p, 'x', n) != nullptr) Fail("memchr (none)", start, n, 0);
      if (g_memrchr(p, 'x', n) != nullptr) Fail("memrchr (none)", start, n, 0);
      for (std::size_t at = 0; at < n; ++at) {
        buf[start + at] = 'x';
        if (n > 1) buf[start + (at * 5 + 3) % n] = 'x';
        if (g_memchr(p, 'x', n) != SlowChr(p, 'x', n)) Fail("memchr", start, n, at);
        if (g_memrchr(p, 'x', n) != SlowRChr(p, 'x', n)) Fail("memrchr", start, n, at);
        // A byte above 127 and the bytes just before the range.
        if (g_memchr(p, 0x80 + 'x', n) != nullptr) Fail("memchr (high)", start, n, at);
        buf[start + at] = 'a';
        if (n > 1) buf[start + (at * 5 + 3) % n] = 'a';
      }
      if (start > 0) buf[start - 1] = 'x';
      buf[start + n] = 'x';
      if (g_memchr(p, 'x', n) != nullptr) Fail("memchr (outside)", start, n, 0);
      if (g_memrchr(p, 'x', n) != nullptr) Fail("memrchr (outside)", start, n, 0);
    }
  }
}

void Copies() {
  alignas(16) unsigned char a[kSize], b[kSize], want[kSize];
  for (std::size_t n = 0; n <= 260; ++n) {
    for (std::size_t from = 0; from < 40; from += 3) {
      for (std::size_t to = 0; to < 40; ++to) {
        // memcpy into a separate buffer: the bytes around the copy stay.
        Fill(a, 1);
        Fill(b, 2);
        Fill(want, 2);
        for (std::size_t i = 0; i < n; ++i) want[to + i] = a[from + i];
        if (g_memcpy(b + to, a + from, n) != b + to || std::memcmp(b, want, kSize) != 0) {
          Fail("memcpy", n, from, to);
        }
        // memmove within one buffer, overlapping either way.
        Fill(a, 3);
        Fill(want, 3);
        unsigned char source[kSize];
        for (std::size_t i = 0; i < n; ++i) source[i] = want[from + i];
        for (std::size_t i = 0; i < n; ++i) want[to + i] = source[i];
        if (g_memmove(a + to, a + from, n) != a + to || std::memcmp(a, want, kSize) != 0) {
          Fail("memmove", n, from, to);
        }
      }
    }
  }
}

void ErrorTexts() {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {{0, "Success"},
                        {ENOENT, "No such file or directory"},
                        {EIO, "Input/output error"},
                        {EBUSY, "Device or resource busy"},
                        {ENAMETOOLONG, "File name too long"},
                        {ELOOP, "Too many levels of symbolic links"},
                        {EOVERFLOW, "Value too large for defined data type"},
                        {EHWPOISON, "Memory page has hardware error"},
                        {41, "Unknown error 41"},
                        {200, "Unknown error 200"},
                        {-1, "Unknown error -1"}};
  for (const Case& c : cases) {
    if (std::strcmp(std::strerror(c.code), c.text) != 0) {
      Fail("strerror", static_cast<std::size_t>(c.code), 0, 0);
    }
  }
}

// open with and without a mode: the file is made with the mode asked for
// (less the umask), and O_CLOEXEC holds without a second call.
void Opens() {
  char path[] = "musl-open-XXXXXX";  // in the build tree, where ctest runs it
  int made = ::mkstemp(path);
  if (made < 0) return Fail("mkstemp", 0, 0, 0);
  ::close(made);
  ::unlink(path);
  ::umask(022);
  int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || (st.st_mode & 0777) != 0640)
    Fail("open (create)", 0, 0, 0);
  if (fd >= 0 && (::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) Fail("open (close-on-exec)", 0, 0, 0);
  if (fd >= 0) ::close(fd);
  errno = 0;
  if (::open(path, O_WRONLY | O_CREAT | O_EXCL, 0600) != -1 || errno != EEXIST) {
    Fail("open (exists)", 0, 0, 0);
  }
  fd = ::open(path, O_RDONLY);
  if (fd < 0 || (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0) Fail("open (read)", 0, 0, 0);
  if (fd >= 0) ::close(fd);
  ::unlink(path);
}

}  // namespace

int main() {
  Searches();
  Copies();
  ErrorTexts();
  Opens();
  if (g_failures == 0) std::printf("musl_support: all cases agree\n");
  return g_failures == 0 ? 0 : 1;
}
