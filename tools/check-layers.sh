#!/usr/bin/env bash
# Lists every include in src/ that runs against the layers and exits 1 when
# there is one. The layers, bottom to top:
#   core                          primitives and the FBB host layer
#   config, analysis, console     each on core only
#   reports                       on core, config and analysis
#   run                           the run state, driver and main, on all
# A file may include its own folder and the folders its layer stands on;
# only run/ includes the run state.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed() {
  case $1 in
    core) echo "core" ;;
    config | analysis | console) echo "core $1" ;;
    reports) echo "core config analysis reports" ;;
    run) echo "core config analysis console reports run" ;;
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
