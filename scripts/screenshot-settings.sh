#!/bin/bash
# Starts the program on a fresh home and program folder, opens the first sample slideshow,
# saves a screenshot of the slideshow settings page ("Diashow erzeugen").
#   scripts/screenshot-settings.sh [program folder (default build/bin)] [picture (default settings.png)]
set -euo pipefail
. "$(dirname "$0")/screenshot-common.sh"
out=$(realpath -m "${2:-settings.png}")
shot_run "${1:-build/bin}" "$out" -f NoTip.ini -f NoWer.ini -e KALVORA_SHOT_SETTINGS="$out"
echo "$out"
