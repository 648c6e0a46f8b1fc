#!/bin/bash
# Shows the picture editor on a sample picture (or the one given), with a print-format selection
# drawn, and saves screenshots of the window (the menu, and <name>-zuschneiden with the crop
# panel).
#   scripts/screenshot-editor.sh [program folder (default build/bin)] [screenshot (default editor.png)] [picture]
set -euo pipefail
. "$(dirname "$0")/screenshot-common.sh"
out=$(realpath -m "${2:-editor.png}")
picture=${3:+$(realpath "$3")}
shot_run "${1:-build/bin}" "$out" -x kalvora_editor_shot -- "$out" ${picture:+"$picture"}
echo "$out" "${out%.*}-zuschneiden.${out##*.}"
