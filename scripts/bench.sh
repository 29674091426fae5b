#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them. Each benchmark measures our
# code and its peer in the same run; the figures are printed as ratios.
# `scripts/bench.sh --table` prints only the closing table of like-for-like ratios.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/deps.sh

# The peers of the benchmarks (not needed by the build or the tests). A tool
# runs as a process only where it has no library (cp, sync, find, rsync).
peers=()
command -v rsync >/dev/null 2>&1 || peers+=(rsync)
# The peers that run in the benchmarks' process through their libraries.
pkg-config --exists vips || peers+=(libvips-dev)
pkg-config --exists MagickWand || peers+=(libmagickwand-dev)
pkg-config --exists libavfilter libavutil || peers+=(libavfilter-dev libavutil-dev)
pkg-config --exists libswscale || peers+=(libswscale-dev)
pkg-config --exists libavformat libavcodec || peers+=(libavformat-dev libavcodec-dev)
pkg-config --exists sqlite3 || peers+=(libsqlite3-dev)
pkg-config --exists libgphoto2 || peers+=(libgphoto2-dev)
if [ "${#peers[@]}" -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${peers[@]}" >/dev/null
fi

build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORL_BUILD_TESTS=OFF -DVORL_BUILD_BENCH=ON >/dev/null
# --table: only the table of like-for-like ratios at the end.
table_only=0
[ "${1:-}" = "--table" ] && table_only=1
if [ "$table_only" = 1 ]; then
  cmake --build "$build" -j "$(nproc)" --target bench_resample bench_keying bench_pagerender bench_imageread bench_monitor bench_fresh_memory
else
  cmake --build "$build" -j "$(nproc)"
fi

for exe in "$build"/bench/bench_*; do
  [ "$table_only" = 0 ] || break
  [ -x "$exe" ] || continue
  name="$(basename "$exe")"
  json="$build/$name.json"
  "$exe" --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
  # Pair every *_Ours/<arg> with its *_<Peer>/<arg> and print time ratios (peer / ours: > 1 means we are
  # faster). A peer measured once for several of ours (<arg> = "<peer arg>/<variant>") pairs with each,
  # a peer without an argument with every variant of ours. Rates (counter "Mpx/s") are printed as they
  # are, and the shares of a run's steps (counters "<step>_share") as percentages.
  python3 - "$json" "$name" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
def plain(name):
    # Drop the run options Google Benchmark appends ("/real_time", "/iterations:3", "/manual_time").
    parts = name.split("/")
    return "/".join(p for p in parts if ":" not in p and p not in ("real_time", "manual_time", "process_time"))
runs = {plain(b["name"]): b for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"}
for name, b in sorted(runs.items()):
    if b.get("error_occurred"):
        print(f"{sys.argv[2]}: {name}: skipped ({b.get('error_message', '')})")
    elif "Mpx/s" in b:
        print(f"{sys.argv[2]}: {name}: {b['Mpx/s']:.1f} Mpx/s")
    else:
        # Costs counted per walk (calls of the file system), printed as they are.
        costs = [f"{k} {v:g}" for k, v in sorted(b.items()) if k.endswith("_per_walk")]
        if costs:
            print(f"{sys.argv[2]}: {name}: " + ", ".join(costs))
    shares = [f"{k[:-len('_share')]} {100 * v:.1f}%" for k, v in b.items() if k.endswith("_share")]
    if shares and not b.get("error_occurred"):
        note = f" ({b['label']})" if b.get("label") else ""
        print(f"{sys.argv[2]}: {name}{note}: " + ", ".join(shares))
for name, b in sorted(runs.items()):
    if "_Ours" not in name or b.get("error_occurred"):
        continue
    base, arg = name.split("_Ours", 1)
    for peer, pb in sorted(runs.items()):
        if peer == name or "_Ours" in peer or not peer.startswith(base + "_") or pb.get("error_occurred"):
            continue
        label, _, peer_arg = peer[len(base) + 1:].partition("/")
        peer_arg = "/" + peer_arg if peer_arg else ""
        if arg == peer_arg or not peer_arg or arg.startswith(peer_arg + "/"):
            note = f" ({pb['label']})" if pb.get("label") else ""
            print(f"{sys.argv[2]}: {base}{arg}: {label}{note} / ours = {pb['real_time'] / b['real_time']:.2f}")
            # Peak resident memory (counter "peak_MB"): ours / the peer's, < 1 means we use less.
            if b.get("peak_MB", 0) > 0 and pb.get("peak_MB", 0) > 0:
                print(f"{sys.argv[2]}: {base}{arg}: peak memory ours / {label} = {b['peak_MB'] / pb['peak_MB']:.2f}"
                      f" ({b['peak_MB']:.0f} MB / {pb['peak_MB']:.0f} MB)")
PY
done

# ---- One table of ratios, like for like ---------------------------------------
# Each case is ours and its peer in the same process, run in turn in every
# round; the rounds interleave the benchmarks. A case's figure is the median
# of its per-round ratios (peer / ours: > 1 means we are faster; for the
# turns the peer is memcpy of the same buffer) with their range.
rounds="${BENCH_ROUNDS:-5}"
cases=(
  "shrink 6000x4000 -> 1800x1200 Lanczos-3, 1 thread, vs libvips|bench_resample|BM_ResampleDown_Ours/4/0|BM_ResampleDown_Vips/4/0"
  "shrink, box vs libvips linear (triangle)|bench_resample|BM_ResampleDown_Ours/2/0|BM_ResampleDown_Vips/2/0"
  "shrink nearest vs libvips|bench_resample|BM_ResampleDown_Ours/1/0|BM_ResampleDown_Vips/1/0"
  "enlarge 1800x1200 -> 6000x4000, Lanczos-3 vs libvips upsizing (bicubic)|bench_resample|BM_ResampleUp_Ours/4/0|BM_ResampleUp_Vips/4/0"
  "shrink Lanczos-3 vs MagickWand Lanczos, 1 thread|bench_resample|BM_ResampleDown_Ours/4/0|BM_ResampleDown_Magick/4"
  "keying 24 MP vs libavfilter chromakey+overlay, 1 thread each, conversions included|bench_keying|BM_Keying_Ours/1/1|BM_Keying_FFmpeg/1/1"
  "keying 24 MP, worker pool vs libavfilter automatic threads|bench_keying|BM_Keying_Ours/1/0|BM_Keying_FFmpeg/1/0"
  "page of 4 boxes at 300 dpi from four 24 MP JPEGs, 1 thread each, vs MagickWand Box|bench_pagerender|BM_Page_Ours/4/0/0|BM_Page_Magick/4"
  "same page vs libvips thumbnail (shrink-on-load) + insert, 1 thread each|bench_pagerender|BM_Page_Ours/4/0/0|BM_Page_VipsLibrary/4"
  "preview of a 6000x4000 JPEG vs libjpeg-turbo 1/2 decode from memory|bench_imageread|BM_Preview_Ours_CImageFile|BM_Preview_Floor"
  "rotate 90, memcpy / ours on the worker pool|bench_resample|BM_Rotate90_Ours/1|BM_Rotate90_Memcpy"
  "rotate 270, memcpy / ours on the worker pool|bench_resample|BM_Rotate270_Ours/1|BM_Rotate270_Memcpy"
  "rotate 90, memcpy / ours on one thread|bench_resample|BM_Rotate90_Ours/0|BM_Rotate90_Memcpy"
  "rotate 270, memcpy / ours on one thread|bench_resample|BM_Rotate270_Ours/0|BM_Rotate270_Memcpy"
  "6000x4000 onto a 3840x2160 monitor, upright, vs libvips thumbnail|bench_monitor|BM_Monitor_Ours/0|BM_Monitor_Vips/0"
  "4000x6000 turned onto a 3840x2160 monitor vs libvips thumbnail + rot|bench_monitor|BM_Monitor_Ours/1|BM_Monitor_Vips/1"
)
table="$build/table"
rm -rf "$table"
mkdir -p "$table"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$rounds"); do
  for exe in bench_resample bench_keying bench_pagerender bench_imageread bench_monitor; do
    [ -x "$build/bench/$exe" ] || continue
    names=()
    for c in "${cases[@]}"; do
      IFS='|' read -r _ binary ours peer <<<"$c"
      [ "$binary" = "$exe" ] && names+=("$ours" "$peer")
    done
    # The names hold letters, digits, '_' and '/' only.
    filter="^($(printf '%s\n' "${names[@]}" | sort -u | paste -sd'|'))(/|\$)"
    "$build/bench/$exe" --benchmark_filter="$filter" --benchmark_format=json \
      --benchmark_out="$table/$exe-$round.json" --benchmark_out_format=json >/dev/null 2>&1 || true
  done
done
fresh=""
if [ -x "$build/bench/bench_fresh_memory" ]; then
  "$build/bench/bench_fresh_memory" --benchmark_format=json --benchmark_out="$table/fresh.json" \
    --benchmark_out_format=json >/dev/null 2>&1 || true
  fresh="$table/fresh.json"
fi
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$table" "$rounds" "$load_before" "$load_after" "$fresh" "$(nproc)" "${cases[@]}" <<'PY'
import glob, json, os, statistics, sys
table, rounds, before, after, fresh, cpus = sys.argv[1:7]
cases = [c.split("|") for c in sys.argv[7:]]
def plain(name):
    parts = name.split("/")
    return "/".join(p for p in parts if ":" not in p and p not in ("real_time", "manual_time", "process_time"))
def times(path):
    try:
        data = json.load(open(path))
    except (OSError, ValueError):
        return {}
    return {plain(b["name"]): b["real_time"] for b in data.get("benchmarks", [])
            if b.get("run_type", "iteration") == "iteration" and not b.get("error_occurred")}
print()
print(f"Like for like, {rounds} interleaved rounds; load (1, 5, 15 min) {before} before, {after} after, {cpus} processors")
print("| case | peer / ours (median) | range | rounds |")
print("|---|---|---|---|")
for label, binary, ours, peer in cases:
    ratios = []
    for r in range(1, int(rounds) + 1):
        t = times(os.path.join(table, f"{binary}-{r}.json"))
        if ours in t and peer in t and t[ours] > 0:
            ratios.append(t[peer] / t[ours])
    if ratios:
        print(f"| {label} | {statistics.median(ratios):.2f} | {min(ratios):.2f}-{max(ratios):.2f} | {len(ratios)} |")
    else:
        print(f"| {label} | not measured | | 0 |")
if fresh:
    t = times(fresh)
    first, again = t.get("BM_FreshMemory_FirstTouch"), t.get("BM_FreshMemory_Rewrite")
    if first and again:
        print(f"Fresh memory on this machine: writing 192 MB of new pages {first:.0f} ms, the same pages again {again:.0f} ms")
PY
