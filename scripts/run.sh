#!/usr/bin/env bash
# Builds the application (Release), installs it with its resources into the
# application folder ${VORLX_HOME:-$HOME/VORL-X} and starts it there. Without
# a display it starts under Xvfb; without a session bus under dbus-run-session.
# VORL_JOBS sets the parallelism of the build (all processors).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/deps.sh

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${VORL_JOBS:-$(nproc)}" --target vorlx

app="${VORLX_HOME:-$HOME/VORL-X}"
mkdir -p "$app"
install -m 0755 "$build/vorlx" "$app/vorlx"
install -m 0755 "$build/relaunch" "$app/relaunch"
rm -rf "$app/Resources.new"
cp -r "$root/resources" "$app/Resources.new"
rm -rf "$app/Resources"
mv "$app/Resources.new" "$app/Resources"
echo "Installed into $app"

cd "$app"
cmd=("$app/vorlx" "$@")
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  cmd=(dbus-run-session -- "${cmd[@]}")
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting VORL-X under Xvfb"
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "${cmd[@]}"
fi
exec "${cmd[@]}"
