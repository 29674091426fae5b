#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (Debug -O1 with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/deps.sh

# --tsan: the threaded parts (imaging, files, system) under ThreadSanitizer,
# in a build directory of their own, instead of the sanitizer run below.
if [ "${1:-}" = "--tsan" ]; then
  build="${VORL_TSAN_BUILD_DIR:-$root/build/tsan}"
  export CCACHE_BASEDIR="$root" CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}" CCACHE_COMPILERCHECK=content
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
    -DVORL_TSAN=ON -DVORL_BUILD_TESTS=ON >/dev/null
  tsan_tests=(test_imaging test_platform_files test_platform_system)
  cmake --build "$build" -j "$(nproc)" --target "${tsan_tests[@]}"
  export QT_QPA_PLATFORM=offscreen
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
  status=0
  for t in "${tsan_tests[@]}"; do
    (cd "$build" && dbus-run-session -- "tests/$t") || status=1
  done
  exit "$status"
fi

build="${VORL_TEST_BUILD_DIR:-$root/build/test}"
export CCACHE_BASEDIR="$root"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_COMPILERCHECK=content

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
  -DVORL_SANITIZE=ON -DVORL_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Qt and fontconfig keep caches alive until exit on purpose.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}"

cd "$build"
dbus-run-session -- ctest -j "$(nproc)" --output-on-failure --no-tests=error
