#!/bin/bash
# Puts faults into the code on purpose, one at a time, and tells whether the tests notice:
# for each line of the list, the text FROM (found exactly once in FILE) becomes TO, the build folder is
# brought up to date (ninja rebuilds only what depends on the file), every test program of the
# folder's tests (build/tests/<FOLDER>/...) runs, and the file is put back. Not part of CI.
# Only the folder's test programs and the programs they start are rebuilt for a fault, and the
# whole build once at the end. A fault holds the lock build/.mutate.lock from its change to its
# restore: `flock build/.mutate.lock ninja -C build ...` builds between two faults, never a fault.
#   scripts/mutate.sh [list (scripts/mutations.tsv)] [build folder (build)]
# A list line: FOLDER <tab> FILE <tab> FROM <tab> TO ('#' starts a comment line); FOLDER names the
# tests folder that guards FILE (platform/mpeg is guarded by production's tests).
# Prints one line per fault, "caught by <test program> <first failed test>", "SURVIVED", "not
# applied" (FROM not found exactly once) or "does not build", then the count. A catch counts only
# when the same test passes on the unchanged code.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
list="${1:-$root/scripts/mutations.tsv}"
build="${2:-$root/build}"
# Made absolute: each test program runs from its own folder.
build="$(cd "$build" 2>/dev/null && pwd)" || { echo "no build folder ${2:-$root/build}"; exit 2; }
export QT_QPA_PLATFORM=offscreen
[ -f "$build/build.ninja" ] || { echo "no build in $build: build it first (scripts/test.sh or cmake)"; exit 2; }
ninja -C "$build" >/dev/null || { echo "the build fails before any fault is put in"; exit 2; }
# The program binaries tests start (the main program, the player, helper children).
programs=$(ninja -C "$build" -t targets all 2>/dev/null | grep -E '^(bin/[^:]*|tests/[^:]*_child): CXX_EXECUTABLE_LINKER' | cut -d: -f1)
exec 9>"$build/.mutate.lock"
caught=0 tried=0
# Read whole before the first fault: the list may be edited while the round runs.
mapfile -t lines <"$list"
for entry in "${lines[@]}"; do
  IFS=$'\t' read -r folder file from to <<<"$entry"
  [[ -z "$folder" || "$folder" == \#* ]] && continue
  [[ -n "$file" && -f "$root/$file" && -n "$from" ]] || { echo "bad list line: $entry"; continue; }
  targets=$(ninja -C "$build" -t targets all 2>/dev/null |
            grep -E "^tests/$folder/([^:]*/)?[^/:]*_tests[^/:]*: CXX_EXECUTABLE_LINKER" | cut -d: -f1)
  flock 9
  path="$root/$file"
  saved="$(mktemp)"
  cp "$path" "$saved"
  result="not applied"
  line="$(grep -nF -- "$from" "$path" | cut -d: -f1 | tr '\n' ' ')"
  if FROM="$from" TO="$to" perl -0777 -e '
      my ($file) = @ARGV; open my $in, "<", $file or exit 1; my $t = <$in>; close $in;
      my $n = () = $t =~ /\Q$ENV{FROM}\E/g; exit 1 if $n != 1;
      $t =~ s/\Q$ENV{FROM}\E/$ENV{TO}/; open my $out, ">", $file or exit 1; print $out $t;' "$path"; then
    # shellcheck disable=SC2086
    if ! ninja -C "$build" $targets $programs >/dev/null 2>&1; then
      result="does not build (choose another fault)"
    else
      tried=$((tried + 1))
      result="SURVIVED"
      while IFS= read -r program; do
        if ! (cd "$(dirname "$program")" && timeout 900 "$program" --gtest_brief=1 </dev/null >"$saved.out" 2>&1); then
          # The first failed test names the catch; a test that fails without the fault is no catch:
          # compare with a run on the unchanged code.
          failed="$(grep -m1 -oP '^\[  FAILED  \] \K[A-Za-z0-9_./]+' "$saved.out")"
          [ -n "$failed" ] || failed="(no test named; last words: $(grep -v '^$' "$saved.out" | tail -1 | cut -c1-100))"
          result="caught by $(basename "$program") $failed"
          caught=$((caught + 1))
          break
        fi
      done < <(find "$build/tests/$folder" -type f -perm -u+x -name '*_tests*' | sort)
      rm -f "$saved.out"
    fi
  fi
  # A fresh time on the restored file, so ninja rebuilds what the fault was built into.
  cp "$saved" "$path"
  rm -f "$saved"
  flock -u 9
  printf '%-11s %s:%s  %s -> %s  %s\n' "$folder" "$file" "${line% }" "$from" "$to" "$result"
done
ninja -C "$build" >/dev/null 2>&1
echo "$caught caught of $tried tried"
