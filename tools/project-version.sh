#!/usr/bin/env bash
# Prints the project's version, read from the project() line of
# CMakeLists.txt, the one place that names it. For the scripts that check
# what a build made against it: the end-to-end runner and check-lib.sh.
set -euo pipefail
cmakelists=$(dirname "${BASH_SOURCE[0]}")/../CMakeLists.txt
version=$(sed -n 's/^project(msgsieve VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$cmakelists")
[ -n "$version" ] || {
  echo "project-version: no line project(msgsieve VERSION ...) in $cmakelists" >&2
  exit 2
}
printf '%s\n' "$version"
