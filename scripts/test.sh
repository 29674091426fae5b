#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (scripts/test-config.sh:
# clang, Debug -O1 with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every test once: ctest runs each binary's shards side by side, a shard
# its share of the binary's tests in one process. When a shard fails, its
# failing tests run again one by one, to tell a test that fails alone from one
# that fails only beside the others of its shard. The studio's day at a real X
# display (tests/desktop/studio_day.py) runs beside the tests.
# VORL_JOBS sets the parallelism of the build and the run (all processors).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/deps.sh --fuzz

jobs="${VORL_JOBS:-$(nproc)}"

# --tsan: every test, once in its binary's shards, under ThreadSanitizer (GCC)
# in a build directory of its own, instead of the sanitizer run below.
if [ "${1:-}" = "--tsan" ]; then
  build="${VORL_TSAN_BUILD_DIR:-$root/build/tsan}"
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
    -DVORL_TSAN=ON -DVORL_BUILD_TESTS=ON >/dev/null
  cmake --build "$build" -j "$jobs"
  # Qt, D-Bus and GLib are not built with ThreadSanitizer: it cannot see
  # their own synchronisation, so only accesses our code makes are checked
  # (ignore_noninstrumented_modules). QProcess starts its programs with a
  # vfork-like clone, after which ThreadSanitizer would refuse every new
  # thread of the parent (die_after_fork).
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0:suppressions=$root/tests/tsan.supp}"
  cd "$build"
  dbus-run-session -- ctest -j "$jobs" --output-on-failure --no-tests=error
  exit
fi

build="${VORL_TEST_BUILD_DIR:-$root/build/test}"
source "$root/scripts/test-config.sh"

# Each phase says how long it took.
phase_start=$SECONDS
phase_done() {
  echo "test.sh: $1 took $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}

vorl_configure_test_build "$build"
phase_done configure
# The compiler cache's hits and misses of this build alone, from a log of its
# own (other builds may share the cache meanwhile). The launcher,
# scripts/ccache-launch.sh, sets the cache up; CCACHE_DIR chooses it.
export CCACHE_STATSLOG="$build/ccache-stats.log"
rm -f "$CCACHE_STATSLOG"
cmake --build "$build" -j "$jobs" | tee "$build/build-output.log"
echo "test.sh: the build compiled $(grep -c -E '^\[[0-9]+/[0-9]+\] Building (C|CXX) object' "$build/build-output.log" || true) objects"
if [ -f "$CCACHE_STATSLOG" ]; then
  awk '
    /^#/ { next }
    { v[$1]++ }
    END {
      hits = v["direct_cache_hit"] + v["preprocessed_cache_hit"]; calls = hits + v["cache_miss"]
      printf "test.sh: the compiler cache served %d of %d cacheable compiles (%.1f%%); %d missed, %d refused for a precompiled header\n",
        hits, calls, calls ? 100 * hits / calls : 0, v["cache_miss"], v["could_not_use_precompiled_header"]
    }' "$CCACHE_STATSLOG"
fi
unset CCACHE_STATSLOG
phase_done build

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Qt and fontconfig keep caches alive until exit on purpose.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}"
# gtest's own output, line by line beside what the tests log.
export GTEST_COLOR=no

cd "$build"
status=0
# ctest starts the shards that took longest first, by the times of its last
# run; a fresh build folder has none, and would start the binaries in the
# order they are defined, leaving a long one for last beside idle
# processors. It starts from the times recorded here instead (refreshed
# from a full run's Testing/Temporary/CTestCostData.txt now and then).
if [ ! -s Testing/Temporary/CTestCostData.txt ] && [ -f "$root/tests/shard-costs.txt" ]; then
  mkdir -p Testing/Temporary
  cp "$root/tests/shard-costs.txt" Testing/Temporary/CTestCostData.txt
fi
# A studio's day at a real X display (tests/desktop/studio_day.py): the
# station of this build in a fresh home under Xvfb and a window manager,
# worked only through clicks and keys sent through the X server. It spends
# most of its time waiting on the station, so it runs beside the tests, which
# take every processor (their shards compute: the whole phase lasts about as
# long as their processor time over the jobs), and works at most half as many
# of its parts at once as there are processors (two at least). A failed step
# leaves its screenshot and the station's log in the day's folder.
day_start=$SECONDS
day_log="$build/studio-day.log"
VORL_XDAY_PARTS="${VORL_XDAY_PARTS:-$(( jobs > 4 ? jobs / 2 : 2 ))}" \
  python3 "$root/tests/desktop/studio_day.py" --build "$build" --source "$root" >"$day_log" 2>&1 &
day_pid=$!
dbus-run-session -- ctest -j "$jobs" --output-on-failure --no-tests=error "$@" | tee ctest-output.log || status=$?
if [ "${PIPESTATUS[0]:-0}" -ne 0 ]; then status=1; fi
grep -q -E '^100% tests passed' ctest-output.log || status=1
phase_done tests

# The slowest shards, which set the floor of the run's time.
echo "test.sh: the slowest shards:"
grep -a -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' ctest-output.log \
  | sed -E 's/^.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/' | sort -rn | head -n 10 | sed 's/^/  /' || true
echo "test.sh: processor time of all shards: $(grep -a -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' ctest-output.log \
  | sed -E 's/^.* ([0-9.]+) sec$/\1/' | awk '{ s += $1 } END { printf "%d s", s }')"
# Every test ran once: gtest's count of the tests it ran, over all shards.
echo "test.sh: tests run: $(grep -a -h -E '^\[==========\] [0-9]+ tests? from [0-9]+ test suites? ran' Testing/Temporary/LastTest.log \
  | awk '{ s += $2 } END { print s + 0 }')"

if [ "$status" -ne 0 ]; then
  bash "$root/scripts/rerun-failed.sh" "$build" || true
fi

day_status=0
wait "$day_pid" || day_status=$?
cat "$day_log"
echo "test.sh: the studio day took $((SECONDS - day_start)) s in all, beside the tests"
# The parts of a day that failed beside the tests run once more on their
# own, and both results are printed: the first run's folder is kept beside
# the second's.
if [ "$day_status" -ne 0 ]; then
  rerun=()
  while read -r part; do
    [ -n "$part" ] && rerun+=(--part "$part")
  done < "$build/studio-day/failed-parts" 2>/dev/null || true
  echo "test.sh: the studio day failed; ${rerun[*]:-all its parts} run once more, alone"
  rm -rf "$build/studio-day-first-run"
  mv "$build/studio-day" "$build/studio-day-first-run" 2>/dev/null || true
  phase_start=$SECONDS
  python3 "$root/tests/desktop/studio_day.py" --build "$build" --source "$root" "${rerun[@]}" || status=1
  phase_done "the studio day's second run"
fi
exit "$status"
