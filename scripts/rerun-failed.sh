#!/usr/bin/env bash
# After a failed test run (scripts/test.sh): each failing shard's failing
# tests run again one by one, and the output says which fail alone and which
# fail only beside the others of their shard; then what the failing tests
# said, last, where a shortened log still shows it.
#
#   scripts/rerun-failed.sh BUILD_DIR
set -uo pipefail
build="$1"
log="$build/Testing/Temporary/LastTest.log"
failed_list="$build/Testing/Temporary/LastTestsFailed.log"
[ -f "$log" ] && [ -f "$failed_list" ] || exit 0
work="$(mktemp -d "${TMPDIR:-/tmp}/vorl-rerun.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The output of one ctest entry, from ctest's log.
entry_output() {
  awk -v name="$1" '
    $0 ~ "^[0-9]+/[0-9]+ Test: " && $NF == name { keep = 1; next }
    keep && $0 == "<end of output>" { exit }
    keep { print }' "$log"
}

summary=()
rerun_count=0
while IFS= read -r line; do
  entry="${line#*:}"
  out="$work/entry.txt"
  entry_output "$entry" >"$out"
  # The test binary: the command's first word that is one (ctest starts it
  # through dbus-run-session --).
  command_path="$(grep -a -m1 -E '^Command: ' "$out" | grep -o '"[^"]*"' | tr -d '"' | grep -m1 '/test_')"
  directory="$(grep -a -m1 -E '^Directory: ' "$out" | sed -E 's/^Directory: //')"
  [ -d "$directory" ] || directory="$(dirname "$command_path")"
  if [ -z "$command_path" ] || [ ! -x "$command_path" ]; then
    summary+=("$entry: failed (no binary to run its tests again)")
    continue
  fi
  # The tests that failed, and the one that was running when the shard
  # ended (a crash, a sanitizer report or a time-out).
  # (A parameterised test's line goes on with ", where GetParam() = …".)
  tests="$(grep -a -o -E '^\[  FAILED  \] [A-Za-z0-9_/.]+( \(|, where)' "$out" | sed -E 's/^\[  FAILED  \] //; s/( \(|, where)$//' | sort -u)"
  last_run="$(grep -a -E '^\[ RUN      \] |^\[       OK \] |^\[  FAILED  \] ' "$out" | tail -n 1)"
  case "$last_run" in
    "[ RUN      ] "*) tests="$(printf '%s\n%s\n' "$tests" "${last_run#\[ RUN      \] }" | sed '/^$/d' | sort -u)" ;;
  esac
  if [ -z "$tests" ]; then
    summary+=("$entry: failed before or after its tests (see its output)")
    continue
  fi
  while IFS= read -r t; do
    [ -n "$t" ] || continue
    rerun_count=$((rerun_count + 1))
    if [ "$rerun_count" -gt 20 ]; then
      summary+=("$t: not run again (more than 20 failing tests)")
      continue
    fi
    alone="$work/alone.txt"
    if (cd "$directory" && timeout 300 dbus-run-session -- "$command_path" --gtest_filter="$t") >"$alone" 2>&1; then
      summary+=("$t ($entry): fails only in its shard, passes alone")
    else
      summary+=("$t ($entry): fails alone too")
      echo "rerun: $t alone, its last lines:"
      tail -n 40 "$alone" | cut -c1-300
    fi
  done <<<"$tests"
done <"$failed_list"

echo "rerun: the failing tests run again one by one:"
for s in "${summary[@]}"; do echo "  $s"; done
echo "rerun: what the failing tests said in their shards:"
grep -a -n -E -B3 -A8 '^\[  FAILED  \]|: Failure$|ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|Test timeout|Exception:' \
  "$log" | cut -c1-300 | head -n 150 || true
