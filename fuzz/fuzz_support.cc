// The product's _exit as the harnesses see it (linked with --wrap=_exit): a
// run-time error inside the product is a finding; any other exit, libFuzzer's
// own included, goes on as usual.
#include "fuzz_support.h"

extern "C" [[noreturn]] void __real__exit(int code);

extern "C" [[noreturn]] void __wrap__exit(int code) {
  if (fuzz::g_in_product) {
    char what[64];
    std::snprintf(what, sizeof what, "the run ended with run-time error %d", code);
    fuzz::Fail(what);
  }
  __real__exit(code);
}
