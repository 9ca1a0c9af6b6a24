// Fuzzes ParseInt against a plain reading of the number rules
// (fuzz_support.h), and FormatInt against the standard library: every value
// ParseInt accepts formats back to a text it parses to the same value (all
// but -2147483648, whose decimal magnitude is out of range).
#include <cstdint>
#include <cstring>
#include <string>

#include "base/bounded_string.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  msgsieve::ParsedInt got = msgsieve::ParseInt(text);
  fuzz::RefParsed want = fuzz::RefParseInt(text);
  fuzz::Expect(got.ok == want.ok && got.value == want.value, "ParseInt agrees with the rules",
               text);

  if (got.ok && got.value != INT32_MIN) {
    msgsieve::Text255 formatted = msgsieve::FormatInt(got.value);
    msgsieve::ParsedInt again = msgsieve::ParseInt(formatted);
    fuzz::Expect(again.ok && again.value == got.value, "FormatInt parses back", formatted);
  }
  if (size >= 8) {
    std::int64_t v;
    std::memcpy(&v, data, sizeof v);
    fuzz::Expect(msgsieve::FormatInt(v).View() == std::to_string(v), "FormatInt is decimal");
  }
  return 0;
}
