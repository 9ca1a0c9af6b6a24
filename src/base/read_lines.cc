#include "base/read_lines.h"

#include <cstring>

#include "base/byte_vectors.h"
#include "base/dos_files.h"
#include "base/text_file.h"

namespace msgsieve {

#if MSGSIEVE_BYTE_VECTORS

namespace {

// A lane of all ones as its bit: bit k for lane k of the 16.
inline unsigned long long LaneBits(Bytes lanes) {
#if defined(__SSE2__)
  return static_cast<unsigned>(
      __builtin_ia32_pmovmskb128((__attribute__((vector_size(16))) char)lanes));
#else
  const Words w = (Words)lanes;
  // Each lane of all ones keeps its own bit of kLaneBits; the multiply adds
  // the eight bytes of a word up into its top byte, without carries.
  constexpr unsigned long long kLaneBits = 0x8040201008040201ull;
  constexpr unsigned long long kAddBytes = 0x0101010101010101ull;
  return ((w[0] & kLaneBits) * kAddBytes) >> 56 | (((w[1] & kLaneBits) * kAddBytes) >> 56) << 8;
#endif
}

// 64 buffered bytes seen at once: where their CRs and LFs are, as bits,
// and whether a 26 is among them.
struct Window {
  unsigned long long crs = 0;
  unsigned long long lfs = 0;
  bool end_mark = false;
};

inline Window LookAt(const char* p) {
  Window w;
  Bytes marks = {};
  for (int k = 0; k < 4; ++k) {
    const Bytes v = LoadBytes(p + 16 * k);
    w.crs |= LaneBits((Bytes)(v == SplatBytes('\r'))) << (16 * k);
    w.lfs |= LaneBits((Bytes)(v == SplatBytes('\n'))) << (16 * k);
    marks |= (Bytes)(v == SplatBytes(kEndOfFileMark));
  }
  const Words any = (Words)marks;
  w.end_mark = (any[0] | any[1]) != 0;
  return w;
}

}  // namespace

#endif

int ReadLines(TextFile& f, const LineTarget* targets, int count, int* present) {
  int i = 0;
#if MSGSIEVE_BYTE_VECTORS
  // The usual line: it ends with a CR within its first 16 bytes, and its
  // target takes 16 bytes. Its end is read off the bits of a window of 64
  // buffered bytes without a 26, made once for several lines, and the line
  // is one fixed-size move. Any other line, and every one after it, is
  // ReadLineRaw's.
  if (f.state == ChannelState::kReading) {
    const char* window = f.buffer + f.pos;
    const char* const end = f.buffer + f.len;
    std::size_t into = 0;  // where the next line starts in the window
    Window w;
    bool have_window = false;
    for (; i < count && targets[i].cap >= 16; ++i) {
      // The window must hold the line's 16 bytes and the byte after its CR.
      if (!have_window || into >= 48) {
        window += into;
        into = 0;
        if (end - window < 64) break;
        w = LookAt(window);
        if (w.end_mark) break;
        have_window = true;
      }
      const unsigned long long ahead = (w.crs >> into) & 0xFFFF;
      if (ahead == 0) break;
      const std::size_t stop = static_cast<std::size_t>(__builtin_ctzll(ahead));
      // An empty line leaves its target's bytes as they were.
      if (stop > 0) std::memcpy(targets[i].chars, window + into, 16);
      *targets[i].length = static_cast<unsigned char>(stop);
      into += stop + 1 + ((w.lfs >> (into + stop + 1)) & 1);
    }
    f.pos = static_cast<std::size_t>(window + into - f.buffer);
  }
#endif
  *present = i;
  for (; i < count; ++i) {
    // Once at the end the channel stays there.
    if (*present == i) {
      bool at_end = false;
      if (int code = AtEnd(f, &at_end)) return code;
      if (!at_end) ++*present;
    }
    if (int code = ReadLineRaw(f, targets[i].chars, targets[i].cap, targets[i].length)) {
      return code;
    }
  }
  return kIoOk;
}

}  // namespace msgsieve
