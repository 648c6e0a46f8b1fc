#!/bin/bash
# Starts the program on a fresh home and program folder, opens the first sample slideshow,
# saves a screenshot of the picture viewer started from the picture page.
#   scripts/screenshot-viewer.sh [program folder (default build/bin)] [picture (default viewer.png)]
set -euo pipefail
. "$(dirname "$0")/screenshot-common.sh"
out=$(realpath -m "${2:-viewer.png}")
shot_run "${1:-build/bin}" "$out" -f NoTip.ini -f NoWer.ini -e KALVORA_SHOT_VIEWER="$out"
echo "$out"
