#!/bin/bash
# Shows the warp dialog on a sample picture (or the one given) after one brush stroke and saves a
# screenshot of the window.
#   scripts/screenshot-morph.sh [program folder (default build/bin)] [screenshot (default morph.png)] [picture]
set -euo pipefail
. "$(dirname "$0")/screenshot-common.sh"
out=$(realpath -m "${2:-morph.png}")
picture=${3:+$(realpath "$3")}
shot_run "${1:-build/bin}" "$out" -x kalvora_morph_shot -- "$out" ${picture:+"$picture"}
echo "$out"
