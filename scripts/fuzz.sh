#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in the test build, build/test, and runs one target, or every
# target one after the other, for a number of seconds each (default 60) on
# its seed corpus.
#
#   scripts/fuzz.sh TARGET|all [seconds]     e.g. scripts/fuzz.sh pict 300
#
# Targets are fuzz/fuzz_<TARGET>.cpp. Seeds: fuzz/corpus/<TARGET>/ (and, for
# pict, the shared PICT fixtures when present). New inputs go to
# build/test/corpus/<TARGET>/, crashes and hangs to build/test/artifacts/.
# A crash, leak, sanitizer report or an input running over 10 s fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if [ $# -lt 1 ]; then
  echo "usage: scripts/fuzz.sh TARGET|all [seconds]" >&2
  echo "targets: $(cd fuzz && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//' | tr '\n' ' ')" >&2
  exit 2
fi
which="$1"
seconds="${2:-60}"

bash scripts/deps.sh --fuzz

targets=()
if [ "$which" = "all" ]; then
  for src in fuzz/fuzz_*.cpp; do
    t="$(basename "$src" .cpp)"
    targets+=("${t#fuzz_}")
  done
else
  which="${which#fuzz_}"
  if [ ! -f "fuzz/fuzz_$which.cpp" ]; then
    echo "fuzz: no target $which" >&2
    exit 2
  fi
  targets=("$which")
fi

# The fuzz targets are linked in the test build (scripts/test-config.sh),
# whose libraries are already instrumented for libFuzzer: after
# scripts/test.sh only the targets themselves are built here.
build="${VORL_FUZZ_BUILD_DIR:-$root/build/test}"
jobs="${VORL_FUZZ_JOBS:-$(nproc)}"
source "$root/scripts/test-config.sh"

phase_start=$SECONDS
vorl_configure_test_build "$build"
build_targets=()
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
cmake --build "$build" -j "$jobs" --target "${build_targets[@]}"
echo "fuzz.sh: the fuzz build (configure and the targets) took $((SECONDS - phase_start)) s"
phase_start=$SECONDS

# The targets run in a home of their own: nothing reaches the user's files.
home="$(mktemp -d "${TMPDIR:-/tmp}/vorl-fuzz-home.XXXXXX")"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/tmp"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" TMPDIR="$home/tmp"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}"
# The shared fixtures as the build found them (beside the checkout, or beside
# the checkout it was cloned from).
shared_fixtures="$(sed -n 's/^VORL_SHARED_FIXTURES_DIR:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null)"
shared_pict="${shared_fixtures:-$root/../shared/fixtures}/pict"

# One target's run: its seeds, its own corpus and artifacts folders, its
# log; the exit status is the fuzzer's.
run_target() {
  local t="$1"
  local work="$build/corpus/$t"
  local artifacts="$build/artifacts/$t"
  mkdir -p "$work" "$artifacts" "$root/fuzz/corpus/$t"
  local seeds=("$root/fuzz/corpus/$t")
  if [ "$t" = "pict" ] && [ -d "$shared_pict" ]; then seeds+=("$shared_pict"); fi
  # NSLog lines of rejected inputs would drown the report: the targets'
  # own output is closed; libFuzzer and the sanitizers still report.
  "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len=65536 \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "${seeds[@]}" \
      >"$build/fuzz_$t.log" 2>&1
}

# The targets run side by side, one per processor (each is one process).
echo "fuzz: ${#targets[@]} target(s) for ${seconds}s each, $jobs at a time"
declare -A pids=()
failed=()
finish_one() {
  local t="$1"
  if wait "${pids[$t]}"; then
    echo "fuzz: $t $(grep -E "^stat::number_of_executed_units|^Done" "$build/fuzz_$t.log" | tr '\n' ' ' || true)"
  else
    failed+=("$t")
    echo "fuzz: $t failed" >&2
    tail -n 80 "$build/fuzz_$t.log" >&2
  fi
  unset "pids[$t]"
}
order=()
for t in "${targets[@]}"; do
  while [ "${#pids[@]}" -ge "$jobs" ]; do
    finish_one "${order[0]}"
    order=("${order[@]:1}")
  done
  run_target "$t" &
  pids[$t]=$!
  order+=("$t")
done
for t in "${order[@]}"; do finish_one "$t"; done

echo "fuzz.sh: the runs took $((SECONDS - phase_start)) s"
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
