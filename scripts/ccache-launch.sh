#!/usr/bin/env bash
# The compiler launcher of every build of this tree (CMakeLists.txt sets it
# when ccache is installed): the one place that sets up the compiler cache, so
# that the test, benchmark, ThreadSanitizer and application builds, and a
# build started by hand, all share one cache, across clones and worktrees.
#
#   ccache-launch.sh COMPILER ARGS...
#
# - Keys are relative to the checkout (CCACHE_BASEDIR) and not to the build
#   folder, so a fresh clone elsewhere reuses what an earlier build cached.
# - Precompiled headers follow ccache's documented set-up: the sloppiness that
#   lets a compile using one be cached, and (clang) no timestamp inside it.
# - A precompiled header itself is always compiled here, never taken from the
#   cache: it records the absolute paths of the clone that made it, and clang
#   refuses one whose recorded files are gone. Beside it this script writes a
#   checksum of what went into it (its arguments with the checkout's path
#   taken out, and the contents of every header it read); ccache hashes that
#   checksum instead of the header's bytes (CCACHE_PCH_EXTSUM), so the sources
#   that use it hit the cache in any clone, and miss when a header changed.
# - CMake passes the precompiled header's own path behind -Xclang, where
#   ccache does not rewrite paths: those under the build folder become
#   relative here.
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_COMPILERCHECK="${CCACHE_COMPILERCHECK:-content}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime,locale}"
export CCACHE_PCH_EXTSUM="${CCACHE_PCH_EXTSUM:-true}"
# Sanitizer objects are large: room for the test, ThreadSanitizer and release builds together.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"

args=()
prev=""
makes_pch=0
output=""
depfile=""
for a in "$@"; do
  if [ "$prev" = "-Xclang" ] && [[ "$a" == "$PWD"/* ]]; then
    a="${a#"$PWD"/}"
  fi
  case "$a" in
    -emit-pch | c++-header | c-header) makes_pch=1 ;;
  esac
  case "$prev" in
    -o) output="$a" ;;
    -MF) depfile="$a" ;;
  esac
  args+=("$a")
  prev="$a"
done

if [ "$makes_pch" -eq 0 ]; then
  exec ccache "${args[@]}"
fi

# A precompiled header: compile it, then write its checksum beside it.
[ -n "$output" ] && rm -f "$output.sum"
"${args[@]}" || exit
[ -n "$output" ] || exit 0
{
  printf '%s\n' "${args[@]:1}" | sed "s|$CCACHE_BASEDIR|@|g"
  if [ -n "$depfile" ] && [ -f "$depfile" ]; then
    # The dependency file: "target: a b \" lines, spaces in names as "\ ".
    sed -e '1s/^[^:]*://' -e 's/\\$//' -e 's/\\ /\x01/g' "$depfile" | tr ' \t' '\n\n' | grep -v '^$' \
      | tr '\001' ' ' | sort -u | tr '\n' '\0' | xargs -0 -r sha256sum | sed "s|$CCACHE_BASEDIR|@|g"
  fi
} | sha256sum >"$output.sum"
