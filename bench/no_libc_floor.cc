// The floor of a filter run: a program without any C library that does the
// least a filter must do, to show what start-up and the file itself cost.
//
//   no_libc_floor FILE
//
// Opens FILE, reads it in 64 KiB blocks, counts its bytes by class (control,
// printable, above 127) and looks for the end mark (byte 26), closes it and
// exits with 0 when the file held no control byte but CR, LF and tab, with 3
// otherwise (the codes of an accepted and a held message), 2 when it cannot
// be read. Linked with -nostdlib -static: its own _start, raw system calls
// (x86-64, aarch64 and 32-bit ARM), no heap, nothing written.
#include <cstddef>

namespace {

#if defined(__x86_64__)
constexpr long kOpenAt = 257, kRead = 0, kClose = 3, kExit = 60;
long Call(long n, long a = 0, long b = 0, long c = 0, long d = 0) {
  long r;
  register long r10 asm("r10") = d;
  asm volatile("syscall"
               : "=a"(r)
               : "a"(n), "D"(a), "S"(b), "d"(c), "r"(r10)
               : "rcx", "r11", "memory");
  return r;
}
#elif defined(__aarch64__)
constexpr long kOpenAt = 56, kRead = 63, kClose = 57, kExit = 93;
long Call(long n, long a = 0, long b = 0, long c = 0, long d = 0) {
  register long x8 asm("x8") = n;
  register long x0 asm("x0") = a;
  register long x1 asm("x1") = b;
  register long x2 asm("x2") = c;
  register long x3 asm("x3") = d;
  asm volatile("svc 0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3) : "memory");
  return x0;
}
#elif defined(__arm__)
constexpr long kOpenAt = 322, kRead = 3, kClose = 6, kExit = 1;
long Call(long n, long a = 0, long b = 0, long c = 0, long d = 0) {
  register long r7 asm("r7") = n;
  register long r0 asm("r0") = a;
  register long r1 asm("r1") = b;
  register long r2 asm("r2") = c;
  register long r3 asm("r3") = d;
  asm volatile("svc 0" : "+r"(r0) : "r"(r7), "r"(r1), "r"(r2), "r"(r3) : "memory");
  return r0;
}
#else
#error "no_libc_floor knows the system calls of x86-64, aarch64 and 32-bit ARM only"
#endif

constexpr long kAtFdCwd = -100;
constexpr long kReadOnlyCloseOnExec = 02000000;  // O_RDONLY | O_CLOEXEC

unsigned char g_block[65536];

[[noreturn]] void Exit(long code) {
  for (;;) Call(kExit, code);
}

}  // namespace

// Called by _start with the stack as the kernel left it: argc, then argv.
extern "C" [[noreturn]] void FloorMain(long* stack) {
  if (stack[0] != 2) Exit(2);
  const char* path = reinterpret_cast<const char*>(stack[2]);
  long fd = Call(kOpenAt, kAtFdCwd, reinterpret_cast<long>(path), kReadOnlyCloseOnExec);
  if (fd < 0) Exit(2);
  std::size_t counts[3] = {0, 0, 0};  // control, printable, above 127
  bool end_mark = false;
  for (;;) {
    long n = Call(kRead, fd, reinterpret_cast<long>(g_block), sizeof g_block);
    if (n < 0) Exit(2);
    if (n == 0) break;
    for (long i = 0; i < n; ++i) {
      unsigned char c = g_block[i];
      bool control = c < 32 && c != '\r' && c != '\n' && c != '\t';
      end_mark |= c == 26;
      counts[control ? 0 : c < 128 ? 1 : 2] += 1;
    }
  }
  Call(kClose, fd);
  Exit(counts[0] == 0 && !end_mark ? 0 : 3);
}

#if defined(__x86_64__)
asm(".text\n.global _start\n_start:\n xor %rbp, %rbp\n mov %rsp, %rdi\n and $-16, %rsp\n"
    " call FloorMain\n");
#elif defined(__aarch64__)
asm(".text\n.global _start\n_start:\n mov x29, #0\n mov x0, sp\n bl FloorMain\n");
#elif defined(__arm__)
asm(".text\n.global _start\n_start:\n mov fp, #0\n mov r0, sp\n bic sp, sp, #7\n bl FloorMain\n");
#endif
