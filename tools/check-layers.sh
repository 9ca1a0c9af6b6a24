#!/usr/bin/env bash
# Lists every include in src/ that runs against the layers and exits 1 when
# there is one. The layers, bottom to top:
#   base                          primitives: strings, channels, line scan,
#                                 numbers, clock, the console
#   host                          the FBB host: its files and names, the call's
#                                 parameters, the verdict, locks, fbb.conf
#   config, analysis              each on base and host
#   console                       the alarm and the banner, on config's words
#   check                         the sysop's --check and its helpers, on config
#   reports                       on base, host, config and analysis
#   run                           the run state, driver and main, on all
# A file may include its own folder and the folders its layer stands on;
# only run/ includes the run state.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed() {
  case $1 in
    base) echo "base" ;;
    host) echo "base host" ;;
    config | analysis) echo "base host $1" ;;
    console) echo "base host config console" ;;
    check) echo "base host config check" ;;
    reports) echo "base host config analysis reports" ;;
    run) echo "base host config analysis console check reports run" ;;
    *) echo "" ;;
  esac
}

bad=0 total=0
while IFS= read -r file; do
  layer=${file#src/}
  layer=${layer%%/*}
  [ "$layer" = "$file" ] && layer=""
  ok=" $(allowed "$layer") "
  while IFS= read -r target; do
    total=$((total + 1))
    folder=${target%%/*}
    if [ "$ok" = "  " ] || [[ $ok != *" $folder "* ]]; then
      echo "check-layers: $file includes $target (layer ${layer:-none} may include:${ok% })"
      bad=$((bad + 1))
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find src -name '*.h' -o -name '*.cc' | sort)

echo "check-layers: $total includes, $bad against the layers"
[ "$bad" = 0 ]
