#!/bin/bash
# Opens the editor's painter-effects dialog on a sample picture (or the one given), saves the
# dialog with each of the 21 effects (<name>-01 .. -21) and with "Wirbel" (<name>).
#   scripts/screenshot-effects.sh [program folder (default build/bin)] [screenshot (default effects.png)] [picture]
set -euo pipefail
. "$(dirname "$0")/screenshot-common.sh"
out=$(realpath -m "${2:-effects.png}")
picture=${3:+$(realpath "$3")}
shot_run "${1:-build/bin}" "$out" -x kalvora_effects_shot -- "$out" ${picture:+"$picture"}
echo "$out"
