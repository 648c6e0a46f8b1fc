#!/bin/bash
# Starts the program on a fresh home and program folder, opens the first sample slideshow,
# reads the second into the source list and saves a screenshot of the picture-selection page.
#   scripts/screenshot-selection.sh [program folder (default build/bin)] [picture (default selection.png)]
set -euo pipefail
. "$(dirname "$0")/screenshot-common.sh"
out=$(realpath -m "${2:-selection.png}")
shot_run "${1:-build/bin}" "$out" -f NoTip.ini -f NoWer.ini -e KALVORA_SHOT_SELECTION="$out"
echo "$out"
