#!/bin/bash
# Puts faults into the code on purpose, one at a time, and tells whether the tests notice:
# for each line of the list, the text FROM (found exactly once in FILE) becomes TO, the build folder is
# brought up to date (ninja rebuilds only what depends on the file), every test program of the
# named test folders (build/tests/<FOLDER>/...) runs, and the file is put back. Not part of CI.
#   scripts/mutate.sh [-j jobs] [-o output folder] [list (scripts/mutations.tsv)] [build folder (build)]
# -j: ninja's job count (default: the number of cores); -o: where each fault's failing test output
# is kept (default <build>/mutate-output), one file per fault; at the start only the files an
# earlier round wrote there (listed in its .mutate-written) are removed. The build folder must be
# a build of this script's own tree (its CMakeCache.txt says so), and every test folder the list
# names must hold test programs there: else the round is refused.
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
# exactly once), "does not build" or "bad list line", then the count. A failing program is run a
# second time: only a second failure is a catch; one that passes then is named as a flake and the
# next program runs. The source file is put back on every exit; an interrupt (or TERM, HUP) ends
# the running build or test programs' process groups at once.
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
[ -f "$build/build.ninja" ] || { echo "no build in $build: build it first (scripts/test.sh or cmake)"; exit 2; }
# A build of another tree would test that tree's code while this tree's files get the faults.
home="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null)"
if [ -z "$home" ] || [ "$(cd "$home" 2>/dev/null && pwd -P)" != "$(cd "$root" && pwd -P)" ]; then
  echo "refused: $build is a build of ${home:-an unknown tree}, not of $root"
  exit 2
fi
mkdir -p "$out" && out="$(cd "$out" && pwd)" || { echo "cannot make the output folder $out"; exit 2; }
# Only what an earlier round wrote goes: the folder may hold other files.
written="$out/.mutate-written"
if [ -f "$written" ]; then
  while IFS= read -r name; do
    [[ -n "$name" && "$name" != */* ]] && rm -f -- "$out/$name"
  done <"$written"
fi
: >"$written"
export QT_QPA_PLATFORM=offscreen

# The build and the test programs run in process groups of their own (setsid), so that an
# interrupt ends them at once: bash runs a trap only after a foreground command has ended.
groups=()
end_groups() {
  local g
  for g in "${groups[@]}"; do kill -KILL -- "-$g" 2>/dev/null; done
  groups=()
}
forget_group() {  # forget_group <pid>
  local g kept=()
  for g in "${groups[@]}"; do [ "$g" = "$1" ] || kept+=("$g"); done
  groups=("${kept[@]}")
}
start_group() {  # start_group <command...>: started in the background in a group of its own; sets pid
  setsid "$@" &
  pid=$!
  groups+=("$pid")
}
# The output goes to the file named, the shell's own stays: a trap that runs while the command is
# waited for writes where the user reads.
in_group() {  # in_group <output file> <command...>: runs it in a group of its own, answers its exit code
  local pid rc out="$1"
  shift
  start_group "$@" </dev/null >"$out" 2>&1
  wait "$pid"
  rc=$?
  forget_group "$pid"
  return "$rc"
}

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
trap 'end_groups; restore note' EXIT
trap 'end_groups; restore note; exit 130' INT
trap 'end_groups; restore note; exit 143' TERM
trap 'end_groups; restore note; exit 129' HUP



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

# Each test program runs from its own folder.
run_program() {  # run_program <program> <output file>
  basename "$2" >>"$written"
  in_group "$2" env -C "$(dirname "$1")" timeout 900 "$1" --gtest_brief=1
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
# A folder without test programs would report every fault in it as a survivor.
empty=0
for f in "${!named[@]}"; do
  if [ -z "$(test_programs "$f")" ]; then
    echo "  the test folder $f has no test programs in $build/tests/$f (is it built?)"
    empty=1
  fi
done
[ "$empty" -eq 0 ] || { echo "refused: name test folders that hold test programs"; exit 2; }
in_group /dev/null ninja -C "$build" -j"$jobs" || { echo "the build fails before any fault is put in"; exit 2; }
echo "unchanged code: the tests of ${!named[*]}"
# The programs run side by side, as many as the job count.
base=()
mapfile -t base < <(test_programs "$(IFS=,; echo "${!named[*]}")")
declare -A base_log=()
base_failed=0
reap_one() {  # waits for one of the programs started below and notes its failure
  local done_pid="" rc
  wait -n -p done_pid "${!base_log[@]}"
  rc=$?
  [ -n "$done_pid" ] || return
  forget_group "$done_pid"
  if [ "$rc" -ne 0 ]; then
    echo "  $(basename "${base_log[$done_pid]}" .log | sed 's/^unchanged-//') fails on the unchanged code:" \
      "$(first_failure "${base_log[$done_pid]}") (output: ${base_log[$done_pid]})"
    base_failed=1
  else
    rm -f "${base_log[$done_pid]}"
  fi
  unset "base_log[$done_pid]"
}
for program in "${base[@]}"; do
  [ -n "$program" ] || continue
  log="$out/unchanged-$(basename "$program").log"
  basename "$log" >>"$written"
  start_group env -C "$(dirname "$program")" timeout 900 "$program" --gtest_brief=1 </dev/null >"$log" 2>&1
  base_log[$pid]="$log"
  while [ "${#base_log[@]}" -ge "$jobs" ]; do reap_one; done
done
while [ "${#base_log[@]}" -gt 0 ]; do reap_one; done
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
  result="not applied" detail="" flakes=""
  line="$(grep -nF -- "$from" "$path" | cut -d: -f1 | tr '\n' ' ')"
  if FROM="$from" TO="$to" perl -0777 -e '
      my ($file) = @ARGV; open my $in, "<", $file or exit 1; my $t = <$in>; close $in;
      my $n = () = $t =~ /\Q$ENV{FROM}\E/g; exit 1 if $n != 1;
      $t =~ s/\Q$ENV{FROM}\E/$ENV{TO}/; open my $out, ">", $file or exit 1; print $out $t;' "$path"; then
    # shellcheck disable=SC2086
    if ! in_group /dev/null ninja -C "$build" -j"$jobs" $targets $programs; then
      result="does not build (choose another fault)"
    else
      tried=$((tried + 1))
      result="SURVIVED"
      while IFS= read -r program; do
        [ -n "$program" ] || continue
        log="$out/$(printf '%02d' "$number")-$(basename "$program").log"
        if ! run_program "$program" "$log"; then
          failed="$(grep -m1 -oP '^\[  FAILED  \] \K[A-Za-z0-9_./]+' "$log")"
          # A flake is no catch: the program must fail again.
          again="${log%.log}-again.log"
          if run_program "$program" "$again"; then
            flakes+="     flake: $(basename "$program") failed once (${failed:-no test named}: $(first_failure "$log"))"
            flakes+=", passed again; output: $log"$'\n'
            rm -f "$again"
            continue
          fi
          rm -f "$again"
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
  [ -z "$flakes" ] || printf '%s' "$flakes"
done
in_group /dev/null ninja -C "$build" -j"$jobs"
echo "$caught caught of $tried tried"
