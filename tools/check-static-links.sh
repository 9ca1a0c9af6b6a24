#!/usr/bin/env bash
# Lists what the static executable links of the C++ library's exception
# support and exits 1 when there is any: the program throws nothing, and a
# call that can throw (string_view::substr with an unchecked position, a
# function-local static with a thread-safe guard) brings in the unwinder,
# the terminate handler and its demangler, and the emergency pool that
# allocates at every start.
#
#   tools/check-static-links.sh EXECUTABLE [NM]
set -euo pipefail
exe=$1
nm=${2:-nm}
found=$("$nm" "$exe" | awk '{ print $NF }' |
  grep -E '^(__cxa_demangle|__cxa_throw|__cxa_allocate_exception|__cxa_guard_acquire|__gxx_personality_v0|_ZSt[0-9]+__throw_.*|_ZN9__gnu_cxx27__verbose_terminate_handlerEv)$' || true)
if [ -n "$found" ]; then
  echo "check-static-links: $exe links the C++ exception support:"
  echo "$found" | sed 's/^/  /'
  exit 1
fi
echo "check-static-links: $exe links no C++ exception support"
