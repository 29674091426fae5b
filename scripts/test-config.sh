# Sourced by scripts/test.sh and scripts/fuzz.sh: the one test build that
# serves the tests and the fuzz targets. clang, Debug -O1 with line tables
# (all a sanitizer's report needs, and much less to compile; the tests' own
# sources -O0), AddressSanitizer
# and UndefinedBehaviorSanitizer everywhere, every library instrumented for
# libFuzzer (fuzzer-no-link); only the fuzz targets link libFuzzer's main.
# Linked with lld: the sanitizer binaries are large, and ld takes three to
# four times as long over them.
#
#   vorl_configure_test_build BUILD_DIR

# The compiler cache is set up by the launcher that CMakeLists.txt gives
# every build (scripts/ccache-launch.sh).

vorl_configure_test_build() {
  cmake -S "$root" -B "$1" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O1" -DCMAKE_C_FLAGS_DEBUG="-gline-tables-only -O1" \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld \
    -DVORL_SANITIZE=ON -DVORL_BUILD_FUZZ=ON -DVORL_BUILD_TESTS=ON -DVORL_UNITY_BATCH_SIZE=8 >/dev/null
}
