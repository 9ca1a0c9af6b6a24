// What the msgsieve executable needs of its C library and C++ runtime when
// it is linked with musl and without libstdc++ (cmake/Musl.cmake).
//
// strerror: the reasons the program prints (on standard error, in --check
// and in the report) are the texts of glibc, the same whichever C library
// the executable is linked with; musl words many of them otherwise ("I/O
// error", "Symbolic link loop"). Defining strerror here keeps musl's own out
// of the link.
//
// open: musl's sets close-on-exec again with fcntl after every open that
// asks for it with O_CLOEXEC, for kernels older than 2.6.23; every kernel FBB
// runs on honours the flag, and a filter run opens up to a dozen files.
//
// memchr, memrchr, memcpy, memmove on x86-64: musl's look at a byte or a
// word at a time, or start a string instruction for every copy, where
// glibc's take 16 bytes and more at once; the body scans and the report run
// spend most of their time in them. These take 16 bytes at a time with
// SSE2, which every x86-64 processor has.
//
// std::__throw_out_of_range_fmt: the one libstdc++ helper the program calls,
// reached only from a range check that the code never fails; the program is
// built without exceptions, so it ends the run.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kErrorTexts[] = {
    "Success",
    "Operation not permitted",
    "No such file or directory",
    "No such process",
    "Interrupted system call",
    "Input/output error",
    "No such device or address",
    "Argument list too long",
    "Exec format error",
    "Bad file descriptor",
    "No child processes",
    "Resource temporarily unavailable",
    "Cannot allocate memory",
    "Permission denied",
    "Bad address",
    "Block device required",
    "Device or resource busy",
    "File exists",
    "Invalid cross-device link",
    "No such device",
    "Not a directory",
    "Is a directory",
    "Invalid argument",
    "Too many open files in system",
    "Too many open files",
    "Inappropriate ioctl for device",
    "Text file busy",
    "File too large",
    "No space left on device",
    "Illegal seek",
    "Read-only file system",
    "Too many links",
    "Broken pipe",
    "Numerical argument out of domain",
    "Numerical result out of range",
    "Resource deadlock avoided",
    "File name too long",
    "No locks available",
    "Function not implemented",
    "Directory not empty",
    "Too many levels of symbolic links",
    "Unknown error 41",
    "No message of desired type",
    "Identifier removed",
    "Channel number out of range",
    "Level 2 not synchronized",
    "Level 3 halted",
    "Level 3 reset",
    "Link number out of range",
    "Protocol driver not attached",
    "No CSI structure available",
    "Level 2 halted",
    "Invalid exchange",
    "Invalid request descriptor",
    "Exchange full",
    "No anode",
    "Invalid request code",
    "Invalid slot",
    "Unknown error 58",
    "Bad font file format",
    "Device not a stream",
    "No data available",
    "Timer expired",
    "Out of streams resources",
    "Machine is not on the network",
    "Package not installed",
    "Object is remote",
    "Link has been severed",
    "Advertise error",
    "Srmount error",
    "Communication error on send",
    "Protocol error",
    "Multihop attempted",
    "RFS specific error",
    "Bad message",
    "Value too large for defined data type",
    "Name not unique on network",
    "File descriptor in bad state",
    "Remote address changed",
    "Can not access a needed shared library",
    "Accessing a corrupted shared library",
    ".lib section in a.out corrupted",
    "Attempting to link in too many shared libraries",
    "Cannot exec a shared library directly",
    "Invalid or incomplete multibyte or wide character",
    "Interrupted system call should be restarted",
    "Streams pipe error",
    "Too many users",
    "Socket operation on non-socket",
    "Destination address required",
    "Message too long",
    "Protocol wrong type for socket",
    "Protocol not available",
    "Protocol not supported",
    "Socket type not supported",
    "Operation not supported",
    "Protocol family not supported",
    "Address family not supported by protocol",
    "Address already in use",
    "Cannot assign requested address",
    "Network is down",
    "Network is unreachable",
    "Network dropped connection on reset",
    "Software caused connection abort",
    "Connection reset by peer",
    "No buffer space available",
    "Transport endpoint is already connected",
    "Transport endpoint is not connected",
    "Cannot send after transport endpoint shutdown",
    "Too many references: cannot splice",
    "Connection timed out",
    "Connection refused",
    "Host is down",
    "No route to host",
    "Operation already in progress",
    "Operation now in progress",
    "Stale file handle",
    "Structure needs cleaning",
    "Not a XENIX named type file",
    "No XENIX semaphores available",
    "Is a named type file",
    "Remote I/O error",
    "Disk quota exceeded",
    "No medium found",
    "Wrong medium type",
    "Operation canceled",
    "Required key not available",
    "Key has expired",
    "Key has been revoked",
    "Key was rejected by service",
    "Owner died",
    "State not recoverable",
    "Operation not possible due to RF-kill",
    "Memory page has hardware error",
};
constexpr int kErrorTextCount = sizeof kErrorTexts / sizeof kErrorTexts[0];
// The numbers of Linux on x86, ARM and most others (asm-generic).
static_assert(kErrorTextCount == EHWPOISON + 1 && EDEADLK == 35 && ELOOP == 40 && EOVERFLOW == 75,
              "the error numbers of this target are not those of the table");

}  // namespace

extern "C" char* strerror(int code) {
  if (code >= 0 && code < kErrorTextCount) return const_cast<char*>(kErrorTexts[code]);
  static char unknown[32];
  std::snprintf(unknown, sizeof unknown, "Unknown error %d", code);
  return unknown;
}

extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags | O_LARGEFILE, mode));
}

#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>

namespace {

inline __m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(unsigned char* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline unsigned Matches(const unsigned char* p, __m128i wanted) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(p), wanted)));
}

// Copies n bytes forwards: safe when d is below s or the two do not overlap.
inline void CopyForward(unsigned char* d, const unsigned char* s, std::size_t n) {
  if (n >= 16) {
    __m128i last = Load(s + n - 16);
    unsigned char* last_at = d + n - 16;
    for (; n > 16; n -= 16, s += 16, d += 16) Store(d, Load(s));
    Store(last_at, last);
    return;
  }
  if (n >= 8) {
    std::uint64_t a, b;
    __builtin_memcpy(&a, s, 8);
    __builtin_memcpy(&b, s + n - 8, 8);
    __builtin_memcpy(d, &a, 8);
    __builtin_memcpy(d + n - 8, &b, 8);
    return;
  }
  if (n >= 4) {
    std::uint32_t a, b;
    __builtin_memcpy(&a, s, 4);
    __builtin_memcpy(&b, s + n - 4, 4);
    __builtin_memcpy(d, &a, 4);
    __builtin_memcpy(d + n - 4, &b, 4);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
}

}  // namespace

extern "C" void* memchr(const void* from, int c, std::size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(from);
  __m128i wanted = _mm_set1_epi8(static_cast<char>(c));
  // 64 bytes a round, one test for all four blocks while none matches.
  for (; n >= 64; n -= 64, p += 64) {
    __m128i a = _mm_cmpeq_epi8(Load(p), wanted);
    __m128i b = _mm_cmpeq_epi8(Load(p + 16), wanted);
    __m128i c2 = _mm_cmpeq_epi8(Load(p + 32), wanted);
    __m128i d = _mm_cmpeq_epi8(Load(p + 48), wanted);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c2, d))) != 0) break;
  }
  for (; n >= 16; n -= 16, p += 16) {
    if (unsigned m = Matches(p, wanted)) return const_cast<unsigned char*>(p + __builtin_ctz(m));
  }
  for (; n > 0; --n, ++p) {
    if (*p == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p);
  }
  return nullptr;
}

extern "C" void* memrchr(const void* from, int c, std::size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(from);
  __m128i wanted = _mm_set1_epi8(static_cast<char>(c));
  for (; n >= 16; n -= 16) {
    if (unsigned m = Matches(p + n - 16, wanted)) {
      return const_cast<unsigned char*>(p + n - 16 + (31 - __builtin_clz(m)));
    }
  }
  while (n > 0) {
    --n;
    if (p[n] == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p + n);
  }
  return nullptr;
}

extern "C" void* memcpy(void* __restrict to, const void* __restrict from, std::size_t n) {
  CopyForward(static_cast<unsigned char*>(to), static_cast<const unsigned char*>(from), n);
  return to;
}

extern "C" void* memmove(void* to, const void* from, std::size_t n) {
  unsigned char* d = static_cast<unsigned char*>(to);
  const unsigned char* s = static_cast<const unsigned char*>(from);
  if (d <= s || d >= s + n) {
    // Forwards: CopyForward reads the last 16 bytes before it stores any,
    // and with d below s every store lands below the bytes still to be read.
    CopyForward(d, s, n);
    return to;
  }
  // d above s within the source: copy backwards, 16 bytes at a time.
  for (; n >= 16; n -= 16) Store(d + n - 16, Load(s + n - 16));
  while (n > 0) {
    --n;
    d[n] = s[n];
  }
  return to;
}
#endif

namespace std {

[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) {
  std::abort();
}

}  // namespace std
