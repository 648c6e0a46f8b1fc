# The steps scripts/test.sh and scripts/stress.sh share; sourced, with root, jobs, fuzz_runs,
# passed, failed and skipped set by the caller.
note() { echo "=== $*"; }

build() {  # build <folder> <cmake options...>
  local dir="$1"; shift
  note "build $dir"
  if cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null && ninja -C "$dir" -j"$jobs"; then
    return 0
  fi
  note "build $dir: FAILED"; failed=$((failed + 1)); return 1
}
suite() {  # suite <folder> [ctest options...]: runs CTest and adds its counts
  local log; log="$(mktemp)"
  local dir="$1"; shift
  # ctest_prefix: a command ctest runs under (stress.sh pins it to two cores).
  (cd "$dir" && ${ctest_prefix:-} ctest -j"$jobs" --output-on-failure --timeout 600 "$@") 2>&1 | tee "$log"
  local line total bad skip
  line="$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)"
  if [ -z "$line" ]; then
    note "ctest in $dir printed no result"; failed=$((failed + 1))
  else
    bad="$(sed -E 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")"
    total="$(sed -E 's/.*failed out of ([0-9]+).*/\1/' <<<"$line")"
    skip="$(grep -c '(Skipped)$' "$log")"
    failed=$((failed + bad)); skipped=$((skipped + skip)); passed=$((passed + total - bad - skip))
  fi
  rm -f "$log"
}

# The three builds CI makes. The normal one has the benchmarks, each a CTest test (label "bench")
# that runs it once at its smallest size to its end (bench/CMakeLists.txt).
build_normal() { build "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVORA_BENCH=ON "$@"; }
build_asan() { build "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKALVORA_SANITIZE=ON "$@"; }
build_fuzz() {
  build "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVORA_FUZZ=ON \
    -DKALVORA_WERROR=OFF -DBUILD_TESTING=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "$@"
}
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One fuzz target: replays each corpus input, checks that the corpus reaches the stages
# fuzz/reach.txt lists for the target, then the fixed-seed pass. Prints "<passed> <failed>" as its
# last line; the log holds the rest.
fuzz_one() {  # fuzz_one <binary> <corpus> <work>
  local f="$1" corpus="$2" work="$3" ok=0 bad=0 name stage
  name="$(basename "$f")"
  # A hang still shows; a slow input on a loaded machine does not trip the limit.
  local opts=(-timeout=60 -rss_limit_mb=2048)
  : >"$work/reached"
  if [ -d "$corpus" ]; then
    for input in "$corpus"/*; do
      [ -f "$input" ] || continue
      if KALVORA_FUZZ_REACH="$work/reached" "$f" "${opts[@]}" "$input" >>"$work/log" 2>&1; then ok=$((ok + 1))
      else bad=$((bad + 1)); echo "corpus input failed: $input" >>"$work/log"; fi
    done
  fi
  local stages=0
  while read -r target stage; do
    [ "$target" = "$name" ] || continue
    stages=$((stages + 1))
    if grep -qxF "$stage" "$work/reached"; then ok=$((ok + 1))
    else bad=$((bad + 1)); echo "no corpus input reaches the stage $stage" >>"$work/log"; fi
  done < <(grep -v '^\s*#' "$root/fuzz/reach.txt")
  # Every target names a stage behind its parser: a corpus stopped at the first check shows.
  if [ "$stages" -eq 0 ]; then bad=$((bad + 1)); echo "fuzz/reach.txt names no stage for $name" >>"$work/log"; fi
  # New inputs go to a scratch folder; the committed corpus is only read.
  mkdir -p "$work/new"
  if "$f" "${opts[@]}" -seed=1 -runs="$fuzz_runs" -max_len=4096 -artifact_prefix="$work/" \
      "$work/new" ${corpus:+"$corpus"} >>"$work/log" 2>&1; then ok=$((ok + 1))
  else bad=$((bad + 1)); echo "fixed-seed pass failed" >>"$work/log"; fi
  echo "$ok $bad"
}

run_fuzzers() {
  local dir="$root/build-fuzz/fuzzers" names=() works=() running=0
  for f in "$dir"/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    local name work; name="$(basename "$f")"; work="$(mktemp -d)"
    names+=("$name"); works+=("$work")
    (fuzz_one "$f" "$root/fuzz/corpus/$name" "$work" >"$work/result") &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
  done
  wait
  # A target fuzz/reach.txt names that was not built is a failure, not a pass by absence.
  local target
  while read -r target _; do
    [ -n "$target" ] || continue
    if [ ! -x "$dir/$target" ]; then
      echo "fuzz target $target: named in fuzz/reach.txt but not built"; failed=$((failed + 1))
    fi
  done < <(grep -v '^\s*#' "$root/fuzz/reach.txt" | cut -d' ' -f1 | sort -u)
  for i in "${!names[@]}"; do
    local work="${works[$i]}" ok bad
    read -r ok bad <"$work/result" || { ok=0; bad=1; }
    passed=$((passed + ok)); failed=$((failed + bad))
    if [ "$bad" -gt 0 ]; then
      echo "fuzz target ${names[$i]}: $bad failed"; tail -40 "$work/log"
    else
      echo "fuzz target ${names[$i]}: $ok passed ($(grep -E '^#[0-9]+.*DONE' "$work/log" | tail -1))"
    fi
    rm -rf "$work"
  done
}
