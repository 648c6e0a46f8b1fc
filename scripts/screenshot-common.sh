# The screenshot scripts run a program through scripts/try-out.sh (a private X display, a fresh
# home and program folder) until it has saved its pictures and ended by itself. Source this file,
# do not run it.
#   shot_run <program folder> <screenshot> [try-out.sh options...] [-- program arguments...]
# An old screenshot is removed first; fails (with the program's log) when none was saved.
shot_run() {
  local bin=$1 out=$2 options=() work
  shift 2
  while [[ $# -gt 0 && $1 != -- ]]; do options+=("$1"); shift; done
  [[ $# -gt 0 ]] && shift
  rm -f "$out"
  work=$(mktemp -d)
  echo "end 120" >"$work/steps"
  if ! "$(dirname "${BASH_SOURCE[0]}")/try-out.sh" -p "$bin" -o "$work" "${options[@]}" "$work/steps" "$@" >"$work/try-out.log" ||
    [[ ! -s $out ]]; then
    cat "$work/try-out.log" "$work/program.log" >&2
    rm -rf "$work"
    return 1
  fi
  rm -rf "$work"
}
