#!/bin/bash
# Plays a list of mouse and keyboard steps against the built program on a private X display, with a
# fresh home and program folder, and saves screenshots, so a change can be looked at as a user sees it.
#   scripts/try-out.sh [-p program folder (build/bin)] [-o output folder (try-out)] [-s 1280x900]
#                      [-x program (kalvora)] [-e NAME=VALUE]... [-f FILE]... STEPS [ARGUMENT...]
# -x runs another program of the program folder (a screenshot tool) with the arguments after
# STEPS; -e adds a setting to its environment; -f puts an empty FILE into the fresh program folder
# before the start (NoTip.ini: no tip of the day).
# A step a line ('#' starts a comment):
#   click X Y | dclick X Y | rclick X Y | drag X1 Y1 X2 Y2 | type TEXT | key KEYS (xdotool names)
#   sleep SECONDS | shot NAME (saves NAME.png) | windows (names and places into windows.txt)
#   file PATH TEXT (writes TEXT to PATH, relative to the fresh home folder)
#   end SECONDS (waits at most that long for the program to end by itself; for a program that
#   saves its own screenshots and ends)
# The home and program folders stay in the output folder (home/, app/) with program.log.
set -uo pipefail
bin=build/bin out=try-out size=1280x900 run=kalvora
settings=() empty=()
while getopts "p:o:s:x:e:f:" opt; do
  case $opt in
    p) bin=$OPTARG ;; o) out=$OPTARG ;; s) size=$OPTARG ;; x) run=$OPTARG ;;
    e) settings+=("$OPTARG") ;; f) empty+=("$OPTARG") ;; *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
steps=${1:?"usage: $0 [-p folder] [-o folder] [-s WxH] [-x program] [-e NAME=VALUE] [-f FILE] STEPS [ARGUMENT...]"}
shift
for need in Xvfb xdotool import; do
  command -v "$need" >/dev/null || { echo "$need is missing: bash scripts/install-deps.sh"; exit 2; }
done
bin=$(cd "$bin" && pwd) || exit 2
mkdir -p "$out" && out=$(cd "$out" && pwd) || exit 2
rm -rf "$out/home" "$out/app" && mkdir -p "$out/home" "$out/app"
cp -r "$bin"/. "$out/app/"
for name in "${empty[@]}"; do : >"$out/app/$name"; done

# A display number nobody holds.
display=""
for n in $(seq 80 160); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free X display"; exit 2; }
Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

env HOME="$out/home" KALVORA_APPDIR="$out/app" "${settings[@]}" "$out/app/$run" "$@" >"$out/program.log" 2>&1 &
program=$!
finish() {
  kill "$program" 2>/dev/null; sleep 0.5; kill -9 "$program" 2>/dev/null
  kill "$xvfb" 2>/dev/null
}
trap finish EXIT
sleep 3

while IFS= read -r line || [ -n "$line" ]; do
  line=${line%%#*}
  read -r -a w <<<"$line"
  [ ${#w[@]} -gt 0 ] || continue
  if [ "${w[0]}" != end ] && ! kill -0 "$program" 2>/dev/null; then
    echo "the program ended before: $line (see $out/program.log)"; break
  fi
  case ${w[0]} in
    click) xdotool mousemove "${w[1]}" "${w[2]}" click 1 ;;
    dclick) xdotool mousemove "${w[1]}" "${w[2]}" click --repeat 2 1 ;;
    rclick) xdotool mousemove "${w[1]}" "${w[2]}" click 3 ;;
    drag) xdotool mousemove "${w[1]}" "${w[2]}" mousedown 1 mousemove "${w[3]}" "${w[4]}" mouseup 1 ;;
    type) xdotool type --delay 30 -- "${line#*type }" ;;
    key) xdotool key -- "${w[@]:1}" ;;
    sleep) sleep "${w[1]}" ;;
    end)
      for _ in $(seq $((${w[1]} * 10))); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
      kill -0 "$program" 2>/dev/null && { echo "the program did not end within ${w[1]} s"; exit 1; }
      break ;;
    shot) import -window root "$out/${w[1]}.png" ;;
    windows)
      for id in $(xdotool search --pid "$program" 2>/dev/null); do
        echo "$(xdotool getwindowname "$id" 2>/dev/null) | $(xdotool getwindowgeometry "$id" 2>/dev/null | tr '\n' ' ')"
      done >"$out/windows.txt" ;;
    file)
      mkdir -p "$(dirname "$out/home/${w[1]}")"
      printf '%s\n' "${line#*"${w[1]}" }" >"$out/home/${w[1]}" ;;
    *) echo "unknown step: $line"; exit 2 ;;
  esac
  sleep 0.3
done <"$steps"
echo "screenshots in $out"
