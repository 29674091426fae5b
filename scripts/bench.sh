#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them. Each benchmark measures our
# code and its peer in the same run; the figures are printed as ratios.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/deps.sh

build="$root/build/bench"
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORL_BUILD_TESTS=OFF -DVORL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

for exe in "$build"/bench/bench_*; do
  [ -x "$exe" ] || continue
  name="$(basename "$exe")"
  json="$build/$name.json"
  "$exe" --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
  # Pair every *_Ours/<arg> with its *_<Peer>/<arg> and print time ratios (peer / ours: > 1 means we are faster).
  python3 - "$json" "$name" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
runs = {b["name"]: b["real_time"] for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"}
for name, t in sorted(runs.items()):
    if "_Ours" not in name:
        continue
    for peer, pt in sorted(runs.items()):
        if peer == name:
            continue
        base, arg = name.split("_Ours", 1)
        if peer.startswith(base + "_") and peer.endswith(arg) and "_Ours" not in peer:
            label = peer[len(base) + 1:len(peer) - len(arg)]
            print(f"{sys.argv[2]}: {base}{arg}: {label} / ours = {pt / t:.2f}")
PY
done
