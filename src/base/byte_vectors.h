// 16-byte vectors for the fast scans, through the compiler's vector
// extensions.
//
// MSGSIEVE_BYTE_VECTORS is 1 where they are used: GCC or Clang on a
// little-endian machine with SSE2 or NEON (x86-64, arm64), so that lane k of
// a vector is byte k of memory and of the 64-bit words the vector is read as.
// Elsewhere it is 0, and every user has a plain path that gives the same
// results. Defining MSGSIEVE_NO_VECTORS (e.g. CMAKE_CXX_FLAGS=
// -DMSGSIEVE_NO_VECTORS) builds the plain paths on any machine, to test them.
#ifndef MSGSIEVE_BASE_BYTE_VECTORS_H_
#define MSGSIEVE_BASE_BYTE_VECTORS_H_

#if !defined(MSGSIEVE_NO_VECTORS) && defined(__GNUC__) &&                 \
    (defined(__SSE2__) || defined(__ARM_NEON) || defined(__aarch64__)) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define MSGSIEVE_BYTE_VECTORS 1
#else
#define MSGSIEVE_BYTE_VECTORS 0
#endif

#if MSGSIEVE_BYTE_VECTORS

#include <cstddef>
#include <cstring>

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

}  // namespace msgsieve

#endif  // MSGSIEVE_BYTE_VECTORS

#endif  // MSGSIEVE_BASE_BYTE_VECTORS_H_
