#!/usr/bin/env bash
# Writes the starter templates in resources/ again from the factory canvases'
# template links. Uses the test build (scripts/test.sh configures it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VORL_TEST_BUILD_DIR:-$root/build/test}"
[ -f "$build/CMakeCache.txt" ] || { echo "configure the test build first (scripts/test.sh)" >&2; exit 1; }
cmake --build "$build" --target write_starter_templates
ASAN_OPTIONS=detect_leaks=0 "$build/write_starter_templates" "$root/resources"
