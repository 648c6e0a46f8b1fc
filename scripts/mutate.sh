#!/bin/bash
# Puts faults into the code on purpose, one at a time, and tells whether the tests notice:
# for each line of the list, the text FROM (found exactly once in FILE) becomes TO, the build folder is
# brought up to date (ninja rebuilds only what depends on the file), every test program of the
# named test folders (build/tests/<FOLDER>/...) runs, and the file is put back. Not part of CI.
#   scripts/mutate.sh [-j jobs] [-o output folder] [list (scripts/mutations.tsv)] [build folder (build)]
# -j: ninja's job count (default: the number of cores); -o: where each fault's failing test output
# is kept (default <build>/mutate-output, emptied at the start), one file per fault.
#
# A list line: FOLDERS <tab> FILE <tab> FROM <tab> TO ('#' starts a comment line). FROM must not be
# empty; an empty TO deletes FROM. FOLDERS is one tests folder or several separated by commas
# ("imaging,platform"): the fault counts as caught when a test program of any of them fails.
# Code and the test folders that guard it (name all of them, or a catch elsewhere reads as a survivor):
#   platform/px (picture files, processing)   platform, imaging (also editor's dialogs)
#   platform/mpeg, platform/audio             production
#   platform/ftp, platform/report             publishing
#   platform/plain and platform/*.cpp         platform (and the folder of the caller)
#   effects/PainterEffectsF (painter effects dialog), editor/*   editor (effects/ for the filters)
#   effects/ filters and brushes              effects
#   raster/                                   raster
#   listctrl/                                 listctrl, shell
#   menus/                                    menus
#   app/                                      app
#   every other code folder                   the tests folder of the same name
#
# Before the first fault, every test program of every folder the list names runs once on the
# unchanged code (as many at a time as the job count): a round with a failing test is refused (a
# failure would read as a catch).
# Prints one line per fault, "caught by <test program> <first failed test>" with the first failure
# line of its output and the file that keeps the output, "SURVIVED", "not applied" (FROM not found
# exactly once), "does not build" or "bad list line", then the count. The source file is put back
# on every exit, an interrupt included.
# Only the named folders' test programs and the programs they start are rebuilt for a fault, and the
# whole build once at the end. A fault holds the lock build/.mutate.lock from its change to its
# restore: `flock build/.mutate.lock ninja -C build ...` builds between two faults, never a fault.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
out=""
while getopts "j:o:" opt; do
  case "$opt" in
    j) jobs="$OPTARG" ;;
    o) out="$OPTARG" ;;
    *) echo "usage: $0 [-j jobs] [-o output folder] [list] [build folder]"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "the job count must be a positive number: $jobs"; exit 2; }
list="${1:-$root/scripts/mutations.tsv}"
build="${2:-$root/build}"
# Made absolute: each test program runs from its own folder.
build="$(cd "$build" 2>/dev/null && pwd)" || { echo "no build folder ${2:-$root/build}"; exit 2; }
[ -f "$list" ] || { echo "no list $list"; exit 2; }
out="${out:-$build/mutate-output}"
mkdir -p "$out" && out="$(cd "$out" && pwd)" || { echo "cannot make the output folder $out"; exit 2; }
rm -f "$out"/*.log
export QT_QPA_PLATFORM=offscreen
[ -f "$build/build.ninja" ] || { echo "no build in $build: build it first (scripts/test.sh or cmake)"; exit 2; }
ninja -C "$build" -j"$jobs" >/dev/null || { echo "the build fails before any fault is put in"; exit 2; }

# The file a fault is in and its saved copy, while the fault is in place.
path="" saved=""
restore() {  # restore [note]: a note says the round ends with the fault still in
  if [ -n "$saved" ] && [ -f "$saved" ]; then
    # A fresh time on the restored file, so ninja rebuilds what the fault was built into.
    cp "$saved" "$path" && rm -f "$saved"
    [ -z "${1:-}" ] || echo "interrupted: $path put back as it was" >&2
  fi
  saved=""
}
trap 'restore note' EXIT
trap 'restore note; exit 130' INT
trap 'restore note; exit 143' TERM
trap 'restore note; exit 129' HUP

# The first failure line of a test program's output: the first gtest failure with what follows it,
# else the first failed test, else the last words.
first_failure() {  # first_failure <output file>
  local where what
  where="$(grep -m1 -nE ': (Failure|error)$|^.*: Failure' "$1" | cut -d: -f1)"
  if [ -n "$where" ]; then
    what="$(sed -n "${where}p" "$1" | sed -E 's#^.*/##')"
    echo "$what $(sed -n "$((where + 1)),$((where + 3))p" "$1" | grep -v '^$' | paste -sd' ' | tr -s ' ' | cut -c1-160)"
    return
  fi
  grep -m1 -E '^\[  FAILED  \]' "$1" && return
  grep -v '^$' "$1" | tail -1 | cut -c1-160
}

# A list line split at its tabs: empty fields stay (read would merge neighbouring tabs).
split_line() {  # split_line <line>: sets folders file from to; false when not four fields
  local rest="$1" tabs="${1//[^$'\t']/}"
  [ "${#tabs}" -eq 3 ] || return 1
  folders="${rest%%$'\t'*}"; rest="${rest#*$'\t'}"
  file="${rest%%$'\t'*}"; rest="${rest#*$'\t'}"
  from="${rest%%$'\t'*}"; to="${rest#*$'\t'}"
  [[ -n "$folders" && -n "$file" && -f "$root/$file" && -n "$from" ]]
}

# The test programs of a comma-separated list of test folders, sorted; and their ninja targets.
test_programs() {
  local f
  for f in ${1//,/ }; do
    [ -d "$build/tests/$f" ] && find "$build/tests/$f" -type f -perm -u+x -name '*_tests*'
  done | sort -u
}
all_targets="$(ninja -C "$build" -t targets all 2>/dev/null)"
test_targets() {
  local f
  for f in ${1//,/ }; do
    grep -E "^tests/$f/([^:]*/)?[^/:]*_tests[^/:]*: CXX_EXECUTABLE_LINKER" <<<"$all_targets" | cut -d: -f1
  done | sort -u
}
# The program binaries tests start (the main program, the player, helper children).
programs=$(grep -E '^(bin/[^:]*|tests/[^:]*_child): CXX_EXECUTABLE_LINKER' <<<"$all_targets" | cut -d: -f1)

run_program() {  # run_program <program> <output file>
  (cd "$(dirname "$1")" && timeout 900 "$1" --gtest_brief=1 </dev/null >"$2" 2>&1)
}

# Read whole before the first fault: the list may be edited while the round runs.
mapfile -t lines <"$list"

# The unchanged code first: every named folder's tests must pass.
declare -A named=()
for entry in "${lines[@]}"; do
  [[ -z "$entry" || "$entry" == \#* ]] && continue
  split_line "$entry" || continue
  for f in ${folders//,/ }; do named[$f]=1; done
done
[ "${#named[@]}" -gt 0 ] || { echo "the list names no fault"; exit 2; }
echo "unchanged code: the tests of ${!named[*]}"
# The programs run side by side, as many as the job count.
base=()
mapfile -t base < <(test_programs "$(IFS=,; echo "${!named[*]}")")
for program in "${base[@]}"; do
  [ -n "$program" ] || continue
  log="$out/unchanged-$(basename "$program").log"
  (if run_program "$program" "$log"; then rm -f "$log"; fi) &
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
done
wait
base_failed=0
for program in "${base[@]}"; do
  log="$out/unchanged-$(basename "$program").log"
  [ -f "$log" ] || continue
  echo "  $(basename "$program") fails on the unchanged code: $(first_failure "$log") (output: $log)"
  base_failed=1
done
[ "$base_failed" -eq 0 ] || { echo "refused: a test that fails without a fault cannot tell a catch"; exit 2; }

exec 9>"$build/.mutate.lock"
caught=0 tried=0 number=0
for entry in "${lines[@]}"; do
  [[ -z "$entry" || "$entry" == \#* ]] && continue
  number=$((number + 1))
  if ! split_line "$entry"; then
    printf '%2d bad list line (FOLDERS <tab> FILE <tab> FROM <tab> TO, FROM not empty): %s\n' "$number" "$entry"
    continue
  fi
  targets=$(test_targets "$folders")
  flock 9
  path="$root/$file"
  saved="$(mktemp)"
  cp "$path" "$saved"
  result="not applied" detail=""
  line="$(grep -nF -- "$from" "$path" | cut -d: -f1 | tr '\n' ' ')"
  if FROM="$from" TO="$to" perl -0777 -e '
      my ($file) = @ARGV; open my $in, "<", $file or exit 1; my $t = <$in>; close $in;
      my $n = () = $t =~ /\Q$ENV{FROM}\E/g; exit 1 if $n != 1;
      $t =~ s/\Q$ENV{FROM}\E/$ENV{TO}/; open my $out, ">", $file or exit 1; print $out $t;' "$path"; then
    # shellcheck disable=SC2086
    if ! ninja -C "$build" -j"$jobs" $targets $programs >/dev/null 2>&1; then
      result="does not build (choose another fault)"
    else
      tried=$((tried + 1))
      result="SURVIVED"
      while IFS= read -r program; do
        [ -n "$program" ] || continue
        log="$out/$(printf '%02d' "$number")-$(basename "$program").log"
        if ! run_program "$program" "$log"; then
          failed="$(grep -m1 -oP '^\[  FAILED  \] \K[A-Za-z0-9_./]+' "$log")"
          result="caught by $(basename "$program") ${failed:-(no test named)}"
          detail="first failure: $(first_failure "$log")"$'\n'"     output: $log"
          caught=$((caught + 1))
          break
        fi
        rm -f "$log"
      done < <(test_programs "$folders")
    fi
  fi
  restore
  flock -u 9
  printf '%2d %-11s %s:%s  %s -> %s  %s\n' "$number" "$folders" "$file" "${line% }" "$from" "$to" "$result"
  [ -z "$detail" ] || echo "     $detail"
done
ninja -C "$build" -j"$jobs" >/dev/null 2>&1
echo "$caught caught of $tried tried"
