#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (Debug -O1 with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
# VORL_JOBS sets the parallelism of the build and the run (all processors).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/deps.sh

jobs="${VORL_JOBS:-$(nproc)}"

# --tsan: every test binary, run whole once, under ThreadSanitizer in a build
# directory of its own, instead of the sanitizer run below.
if [ "${1:-}" = "--tsan" ]; then
  build="${VORL_TSAN_BUILD_DIR:-$root/build/tsan}"
  export CCACHE_BASEDIR="$root" CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}" CCACHE_COMPILERCHECK=content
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
  dbus-run-session -- ctest -j "$jobs" --output-on-failure --no-tests=error -R '[.]whole$'
  exit
fi

build="${VORL_TEST_BUILD_DIR:-$root/build/test}"
export CCACHE_BASEDIR="$root"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_COMPILERCHECK=content

# Each phase says how long it took.
phase_start=$SECONDS
phase_done() {
  echo "test.sh: $1 took $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
  -DVORL_SANITIZE=ON -DVORL_BUILD_TESTS=ON >/dev/null
phase_done configure
cmake --build "$build" -j "$jobs"
phase_done build

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Qt and fontconfig keep caches alive until exit on purpose.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}"

cd "$build"
status=0
dbus-run-session -- ctest -j "$jobs" --output-on-failure --no-tests=error || status=$?
phase_done tests
# A failing test's own lines come last, where a shortened log still shows
# them: the last lines each failing test printed (at most three tests), then
# gtest's failures and the sanitizers' reports, with their context.
if [ "$status" -ne 0 ] && [ -f Testing/Temporary/LastTest.log ]; then
  grep -a -o -E '^\[  FAILED  \] [A-Za-z0-9_/.]+ \(' Testing/Temporary/LastTest.log | sed -E 's/^\[  FAILED  \] //; s/ \($//' \
    | sort -u | head -n 3 | while read -r name; do
      echo "test.sh: the last lines of $name:"
      awk -v name="$name" '
        $0 == "[ RUN      ] " name { keep = 1; n = 0 }
        keep { lines[n++ % 40] = $0 }
        keep && index($0, "[  FAILED  ] " name " (") == 1 {
          for (i = (n > 40 ? n - 40 : 0); i < n; i++) print substr(lines[i % 40], 1, 300)
          keep = 0
        }' Testing/Temporary/LastTest.log
    done || true
  echo "test.sh: what the failing tests said:"
  grep -a -n -E -B3 -A8 '^\[  FAILED  \]|: Failure$|ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|Test timeout|Exception:' \
    Testing/Temporary/LastTest.log | cut -c1-300 | head -n 150 || true
fi
exit "$status"
