#include "analysis/count_body_chars.h"

#include <cstring>

#include "analysis/char_classes.h"
#include "core/dos_files.h"
#include "core/io_error.h"

namespace msgsieve {

namespace {

// Length of the run of "t" that ends p[0, n), joined to the run before it
// when all of p[0, n) is "t".
std::int64_t TrailingTs(const unsigned char* p, std::size_t n, std::int64_t run_before) {
  std::size_t k = n;
  while (k > 0 && p[k - 1] == 't') --k;
  return k == 0 ? run_before + static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n - k);
}

}  // namespace

void CountBodyChars(TextFile& work, MailStats& s) {
  ClassCounts counts;
  std::int64_t total = 0;
  std::int64_t t_run = 0;  // "t" characters ending what was counted

  // The first character is counted before the end is tested.
  unsigned char first;
  Check(ReadChar(work, &first), CheckSite::kBodyRead);
  CountClassesPlain(&first, 1, counts);
  t_run = TrailingTs(&first, 1, 0);
  total = 1;

  for (;;) {
    std::string_view window;
    Check(PeekBuffered(work, &window), CheckSite::kBodyRead);
    if (window.empty()) break;  // the physical end
    const auto* p = reinterpret_cast<const unsigned char*>(window.data());
    const void* eof = std::memchr(p, kEndOfText, window.size());
    std::size_t n =
        eof ? static_cast<std::size_t>(static_cast<const unsigned char*>(eof) - p) : window.size();
    CountClasses(p, n, counts);
    t_run = TrailingTs(p, n, t_run);
    total += static_cast<std::int64_t>(n);
    Advance(work, n);
    if (eof) break;  // a 26 is next: the end of the text
  }

  s.TotalChars = total;
  s.GarbageChars = static_cast<std::int64_t>(counts.garbage);
  s.BoxChars = static_cast<std::int64_t>(counts.box);
  s.CRChars = static_cast<std::int64_t>(counts.cr);
  s.LFChars = static_cast<std::int64_t>(counts.lf);
  s.TRun = t_run > 0 ? t_run - 1 : 0;
  s.AllChars = s.TotalChars - s.CRChars - s.LFChars - s.BoxChars;
}

}  // namespace msgsieve
