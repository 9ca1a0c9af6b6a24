// 16-byte vectors for the fast scans, through the compiler's vector
// extensions.
//
// MSGSIEVE_BYTE_VECTORS is 1 where they are used: GCC or Clang on a
// little-endian machine with SSE2 or NEON (x86-64, arm64), so that lane k of
// a vector is byte k of memory and of the 64-bit words the vector is read as.
// Elsewhere it is 0, and every user has a plain path that gives the same
// results. Defining MSGSIEVE_NO_VECTORS (e.g. CMAKE_CXX_FLAGS=
// -DMSGSIEVE_NO_VECTORS) builds the plain paths on any machine, to test them.
//
// MSGSIEVE_WIDE_VECTORS is 1 on x86-64, where 32-byte vectors (AVX2) may be
// there at run time although the build cannot assume them: code for them
// is compiled per function (MSGSIEVE_WIDE_TARGET) and run only after
// WideVectorsUsable said yes.
#ifndef MSGSIEVE_BASE_BYTE_VECTORS_H_
#define MSGSIEVE_BASE_BYTE_VECTORS_H_

#if !defined(MSGSIEVE_NO_VECTORS) && defined(__GNUC__) &&                 \
    (defined(__SSE2__) || defined(__ARM_NEON) || defined(__aarch64__)) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define MSGSIEVE_BYTE_VECTORS 1
#else
#define MSGSIEVE_BYTE_VECTORS 0
#endif

#if MSGSIEVE_BYTE_VECTORS && defined(__x86_64__)
#define MSGSIEVE_WIDE_VECTORS 1
#else
#define MSGSIEVE_WIDE_VECTORS 0
#endif

#if MSGSIEVE_BYTE_VECTORS

#include <cstddef>
#include <cstring>

#if MSGSIEVE_WIDE_VECTORS
#include <cpuid.h>
#endif

namespace msgsieve {

inline constexpr std::size_t kVectorBytes = 16;

typedef unsigned char Bytes __attribute__((vector_size(kVectorBytes)));
typedef signed char SignedBytes __attribute__((vector_size(kVectorBytes)));
typedef unsigned long long Words __attribute__((vector_size(kVectorBytes)));

// The 16 bytes at p, at any alignment.
inline Bytes LoadBytes(const void* p) {
  Bytes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// c in every lane.
inline Bytes SplatBytes(unsigned char c) {
  Bytes v;
  for (std::size_t i = 0; i < kVectorBytes; ++i) v[i] = c;
  return v;
}

#if MSGSIEVE_WIDE_VECTORS

#define MSGSIEVE_WIDE_TARGET __attribute__((target("avx2")))

inline constexpr std::size_t kWideVectorBytes = 32;

typedef unsigned char WideBytes __attribute__((vector_size(kWideVectorBytes)));
typedef signed char WideSignedBytes __attribute__((vector_size(kWideVectorBytes)));

// True when the processor has AVX2 and the system saves its registers. It
// asks the processor three times (each a trap on a virtual machine), so a
// caller asks once, and only where the work is long enough to gain.
inline bool WideVectorsUsable() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid(1, a, b, c, d);
  if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  unsigned xcr0_lo = 0, xcr0_hi = 0;
  __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
  if ((xcr0_lo & 0x6) != 0x6) return false;  // the SSE and AVX register state
  __cpuid_count(7, 0, a, b, c, d);
  return (b & bit_AVX2) != 0;
}

#endif  // MSGSIEVE_WIDE_VECTORS

}  // namespace msgsieve

#endif  // MSGSIEVE_BYTE_VECTORS

#endif  // MSGSIEVE_BASE_BYTE_VECTORS_H_
