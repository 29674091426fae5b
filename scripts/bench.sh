#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them. Each benchmark measures our
# code and its peer in the same run; the figures are printed as ratios.
# `scripts/bench.sh --table` prints only the closing table of like-for-like ratios.
#
# Every benchmark binary runs to its end within a time limit of its own
# (BENCH_TIME_LIMIT seconds, 900 by default): one that fails, is ended by a
# signal or overruns is named in the closing table with the reason, what it
# measured before is still paired, and the others still run. The script ends
# with the table and exit 0 whatever the benchmarks did.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BENCH_SCRIPTS="$root/scripts"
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
limit="${BENCH_TIME_LIMIT:-900}"
status="$build/status"
rm -rf "$status"
mkdir -p "$status"

# run_bench EXE KEY JSON [ARGS...]: runs one benchmark binary within the time
# limit, its JSON into JSON, its error output into $status/KEY.log, and adds
# a line "KEY<TAB>why" to $status/runs.tsv ("ok" when it ran to its end).
run_bench() {
  local exe="$1" key="$2" json="$3"
  shift 3
  local log="$status/$key.log" rc=0 why
  timeout --verbose --kill-after=15 "$limit" "$exe" --benchmark_format=json --benchmark_out="$json" \
    --benchmark_out_format=json "$@" >/dev/null 2>"$log" || rc=$?
  if [ "$rc" -eq 0 ]; then
    why="ok"
  elif grep -q '^timeout: sending signal' "$log"; then
    why="overran the ${limit} s limit"
  else
    if [ "$rc" -gt 128 ]; then
      why="ended by SIG$(kill -l $((rc - 128)) 2>/dev/null || echo $((rc - 128)))"
    else
      why="failed with exit code $rc"
    fi
    local last
    last="$(grep -v '^[[:space:]]*$' "$log" | tail -n 1 | tr '\t|' '  ' | cut -c1-200 || true)"
    [ -z "$last" ] || why="$why: $last"
  fi
  printf '%s\t%s\n' "$key" "$why" >>"$status/runs.tsv"
}

# The pairs of the closing table: "label|binary|ours|peer|target|notes[|measure]".
# The target is the least peer / ours the case must reach (empty: none); the
# notes name counters of ours shown beside the ratio (their median; "times":
# the two real times). The
# ratio is of the real times, or of the counter `measure` when one is named.
# The growth rows set a sitting of 10,000 pictures ("ours") beside one of
# 100 ("peer"): a ratio of 0.67 means 10,000 cost 1.5 times as much.
cases=(
  "shrink 6000x4000 -> 1800x1200 Lanczos-3, 1 thread, vs libvips|bench_resample|BM_ResampleDown_Ours/4/0|BM_ResampleDown_Vips/4/0||"
  "shrink, box vs libvips linear (triangle)|bench_resample|BM_ResampleDown_Ours/2/0|BM_ResampleDown_Vips/2/0||"
  "shrink nearest vs libvips|bench_resample|BM_ResampleDown_Ours/1/0|BM_ResampleDown_Vips/1/0||"
  "enlarge 1800x1200 -> 6000x4000, Lanczos-3 vs libvips upsizing (bicubic)|bench_resample|BM_ResampleUp_Ours/4/0|BM_ResampleUp_Vips/4/0||"
  "shrink Lanczos-3 vs MagickWand Lanczos, 1 thread|bench_resample|BM_ResampleDown_Ours/4/0|BM_ResampleDown_Magick/4||"
  "resize 6000x4000 -> 1800x1200 banded, Lanczos-3, vs libvips on all cores|bench_resample|BM_ResampleDown_Ours/4/1|BM_ResampleDown_VipsAllCores/4/1|2|"
  "resize banded, box vs libvips linear on all cores|bench_resample|BM_ResampleDown_Ours/2/1|BM_ResampleDown_VipsAllCores/2/1|2|"
  "resize banded, Lanczos-2 vs libvips on all cores|bench_resample|BM_ResampleDown_Ours/3/1|BM_ResampleDown_VipsAllCores/3/1|2|"
  "keying 24 MP vs libavfilter chromakey+overlay, 1 thread each, conversions included|bench_keying|BM_Keying_Ours/1/1|BM_Keying_FFmpeg/1/1||"
  "keying 24 MP, worker pool vs libavfilter automatic threads|bench_keying|BM_Keying_Ours/1/0|BM_Keying_FFmpeg/1/0||"
  "first key of a 24 MP picture (new key manager: Initialize + DisplayImage) vs FFmpeg chromakey's first frame, automatic threads|bench_keying|BM_FirstKey_Ours|BM_FirstKey_FFmpeg||first_key_latency_ms,initialize_ms"
  "first key of a 60 MP picture in a fresh process vs FFmpeg chromakey's, peak memory with the pictures|bench_keying|BM_FirstKey60MP_Ours|BM_FirstKey60MP_FFmpeg||peak_MB"
  "page of 4 boxes at 300 dpi from four 24 MP JPEGs, 1 thread each, vs MagickWand Box|bench_pagerender|BM_Page_Ours/4/0/0|BM_Page_Magick/4||"
  "same page vs libvips thumbnail (shrink-on-load) + insert, 1 thread each|bench_pagerender|BM_Page_Ours/4/0/0|BM_Page_VipsLibrary/4||"
  "preview of a 6000x4000 JPEG vs libjpeg-turbo 1/2 decode from memory|bench_imageread|BM_Preview_Ours_CImageFile|BM_Preview_Floor|0.95|"
  "rotate 90, memcpy / ours on the worker pool|bench_resample|BM_Rotate90_Ours/1|BM_Rotate90_Memcpy||"
  "rotate 270, memcpy / ours on the worker pool|bench_resample|BM_Rotate270_Ours/1|BM_Rotate270_Memcpy||"
  "rotate 90, memcpy / ours on one thread|bench_resample|BM_Rotate90_Ours/0|BM_Rotate90_Memcpy||"
  "rotate 270, memcpy / ours on one thread|bench_resample|BM_Rotate270_Ours/0|BM_Rotate270_Memcpy||"
  "6000x4000 onto a 3840x2160 monitor, upright, vs libvips thumbnail|bench_monitor|BM_Monitor_Ours/0|BM_Monitor_Vips/0||"
  "4000x6000 turned onto a 3840x2160 monitor vs libvips thumbnail + rot|bench_monitor|BM_Monitor_Ours/1|BM_Monitor_Vips/1||"
  "camera download (Canon path), 20 x 8 MB from libgphoto2's Directory Browse camera, vs gphoto2|bench_camera_download|BM_Download20Files_Ours|BM_Download20Files_GPhoto2|0.77|"
  "Nikon acquisition of the same 20 x 8 MB vs gphoto2|bench_nikon_acquire|BM_Acquire20Files_Ours|BM_Acquire20Files_GPhoto2|0.8|"
  "Kodak take-in vs cp + LibRaw|bench_kodak_takein|BM_KodakTakeIn_Ours|BM_KodakTakeIn_CpLibRaw|0.8|"
  "hot folder: 50 x 8 MB JPEGs into the sitting (verified copies) vs cp + sync|bench_hotfolder|BM_Take50JPEGs_Ours|BM_Take50JPEGs_CpSync||take_in_latency_ms"
  "flash folder to card, 200 x 2 MB (flushed, verified) vs cp -r + sync|bench_flash_output|BM_FlashFolderToCard_Ours|BM_FlashFolderToCard_CpRSync|0.9|"
  "CD pages, a 2400x3000 page three times as JPEG, vs libjpeg-turbo once + 2 cp|bench_cd_output|BM_CDPages_Ours|BM_CDPages_LibJpegAndCp|0.9|"
  "click balance of a 24 MP Kodak raw vs LibRaw|bench_click_balance|BM_ClickBalance_Ours|BM_ClickBalance_LibRaw|1|"
  "image list filled from 1,000 camera JPEGs vs Exiv2 reading each file's metadata|bench_imagelist|BM_ReadFolder_Ours/1000|BM_ReadFolder_Exiv2/1000|0.8|"
  "100 pictures added to a list of 1,000 vs Exiv2 over the 100|bench_imagelist|BM_AddToList_Ours/1000|BM_AddToList_Exiv2|0.8|"
  "growth: preview window opened with its strip drawn, sitting of 100 / of 10,000|bench_sitting_growth|BM_OpenPreview/10000|BM_OpenPreview/100|0.33|times"
  "growth: a picture added with the window open, sitting of 100 / of 10,000|bench_sitting_growth|BM_AddWithWindowOpen/10000|BM_AddWithWindowOpen/100|0.67|times"
  "growth: peak resident memory with the window open, sitting of 100 / of 10,000|bench_sitting_growth|BM_SittingMemory/10000|BM_SittingMemory/100||peak_MB|peak_MB"
)
table_binaries=()
for c in "${cases[@]}"; do
  IFS='|' read -r _ binary _ <<<"$c"
  case " ${table_binaries[*]} " in *" $binary "*) ;; *) table_binaries+=("$binary") ;; esac
done

# A benchmark that does not build is left out (and named), the others run.
built=0
if [ "$table_only" = 1 ]; then
  cmake --build "$build" -j "$(nproc)" --target "${table_binaries[@]}" bench_fresh_memory -- -k 0 || built=$?
else
  cmake --build "$build" -j "$(nproc)" -- -k 0 || built=$?
fi
[ "$built" = 0 ] || printf '%s\t%s\n' "build" "some benchmarks did not build (exit code $built)" >>"$status/runs.tsv"

if [ "$table_only" = 0 ]; then
  for src in "$root"/bench/bench_*.cpp; do
    name="$(basename "$src" .cpp)"
    [ -x "$build/bench/$name" ] ||
      printf '%s\t%s\n' "$name" "not built (its peer library is missing, or its build failed)" >>"$status/runs.tsv"
  done
fi
for exe in "$build"/bench/bench_*; do
  [ "$table_only" = 0 ] || break
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name="$(basename "$exe")"
  json="$build/$name.json"
  rm -f "$json"
  run_bench "$exe" "$name" "$json"
  why="$(tail -n 1 "$status/runs.tsv" | cut -f2)"
  [ "$why" = "ok" ] || echo "$name: did not run to its end: $why"
  # Pair every *_Ours/<arg> with its *_<Peer>/<arg> and print time ratios (peer / ours: > 1 means we are
  # faster). A peer measured once for several of ours (<arg> = "<peer arg>/<variant>") pairs with each,
  # a peer without an argument with every variant of ours. Rates (counter "Mpx/s") are printed as they
  # are, and the shares of a run's steps (counters "<step>_share") as percentages. What a binary
  # measured before it failed or overran is paired all the same.
  if python3 - "$json" "$name" <<'PY'
import json, os, sys
sys.path.insert(0, os.environ["BENCH_SCRIPTS"])
from bench_json import load, plain
data = load(sys.argv[1])
runs = {plain(b["name"]): b for b in data.get("benchmarks", []) if b.get("run_type", "iteration") == "iteration"}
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
    # Peak resident memory measured in a fresh process (counters "peak_MB", "<peer>_peak_MB").
    peaks = [f"{k[:-len('_MB')].replace('_', ' ')} {v:.0f} MB" for k, v in sorted(b.items()) if k.endswith("peak_MB")]
    if peaks and not b.get("error_occurred"):
        print(f"{sys.argv[2]}: {name}: " + ", ".join(peaks))
    # Latencies (counters "<what>_latency_ms") beside the throughput.
    latencies = [f"{k[:-len('_latency_ms')].replace('_', ' ')} latency {v:.0f} ms" for k, v in sorted(b.items())
                 if k.endswith("_latency_ms")]
    if latencies and not b.get("error_occurred"):
        rate = f"{b['bytes_per_second'] / 1e6:.0f} MB/s, " if b.get("bytes_per_second") else ""
        print(f"{sys.argv[2]}: {name}: {rate}" + ", ".join(latencies))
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
  then :; else echo "$name: its results could not be read"; fi
done

# ---- One table of ratios, like for like ---------------------------------------
# Each case is ours and its peer in the same process, run in turn in every
# round; the rounds interleave the benchmarks. A case's figure is the median
# of its per-round ratios (peer / ours: > 1 means we are faster; for the
# turns the peer is memcpy of the same buffer) with their range.
rounds="${BENCH_ROUNDS:-5}"
table="$build/table"
rm -rf "$table"
mkdir -p "$table"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$rounds"); do
  for exe in "${table_binaries[@]}"; do
    if [ ! -x "$build/bench/$exe" ]; then
      [ "$round" != 1 ] || printf '%s\t%s\n' "$exe (table)" "not built (its peer library is missing)" >>"$status/runs.tsv"
      continue
    fi
    names=()
    for c in "${cases[@]}"; do
      IFS='|' read -r _ binary ours peer _ <<<"$c"
      [ "$binary" = "$exe" ] && names+=("$ours" "$peer")
    done
    # The names hold letters, digits, '_' and '/' only.
    filter="^($(printf '%s\n' "${names[@]}" | sort -u | paste -sd'|'))(/|\$)"
    run_bench "$build/bench/$exe" "$exe (table, round $round)" "$table/$exe-$round.json" --benchmark_filter="$filter"
  done
done
fresh=""
if [ -x "$build/bench/bench_fresh_memory" ]; then
  run_bench "$build/bench/bench_fresh_memory" "bench_fresh_memory (table)" "$table/fresh.json"
  fresh="$table/fresh.json"
fi
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$table" "$rounds" "$load_before" "$load_after" "$fresh" "$(nproc)" "$status/runs.tsv" "$limit" "${cases[@]}" <<'PY' || echo "The closing table could not be made."
import json, os, statistics, sys
table, rounds, before, after, fresh, cpus, runs_file, limit = sys.argv[1:9]
cases = [c.split("|") for c in sys.argv[9:]]
sys.path.insert(0, os.environ["BENCH_SCRIPTS"])
from bench_json import load, plain
def results(path):
    return {plain(b["name"]): b for b in load(path).get("benchmarks", []) if b.get("run_type", "iteration") == "iteration"}
runs = []
if os.path.exists(runs_file):
    runs = [line.rstrip("\n").split("\t", 1) for line in open(runs_file) if "\t" in line]
failed = {}
for key, why in runs:
    if why != "ok":
        failed.setdefault(key.split(" ")[0], []).append((key, why))
print()
print(f"Like for like, {rounds} interleaved rounds; load (1, 5, 15 min) {before} before, {after} after, {cpus} processors")
print("| case | peer / ours (median) | range | rounds | target | note |")
print("|---|---|---|---|---|---|")
for case in cases:
    label, binary, ours, peer, target, notes = case[:6]
    measure = case[6] if len(case) > 6 else ""
    ratios, counters, skipped = [], {}, ""
    for r in range(1, int(rounds) + 1):
        t = results(os.path.join(table, f"{binary}-{r}.json"))
        for name in (ours, peer):
            if name in t and t[name].get("error_occurred"):
                skipped = f"{name} skipped: {t[name].get('error_message', '')}"
        o, p = t.get(ours), t.get(peer)
        key = measure or "real_time"
        if o and p and not o.get("error_occurred") and not p.get("error_occurred") and o.get(key, 0) > 0 \
                and p.get(key, 0) > 0:
            ratios.append(p[key] / o[key])
            for counter in filter(None, notes.split(",")):
                if counter == "times":
                    counters.setdefault("times", []).append((o["real_time"], p["real_time"], o.get("time_unit", "")))
                elif counter in o:
                    counters.setdefault(counter, []).append(o[counter])
    note = []
    for counter, values in counters.items():
        if counter == "times":
            unit = values[0][2]
            note.append(f"ours {statistics.median(v[0] for v in values):.3g} {unit}, "
                        f"peer {statistics.median(v[1] for v in values):.3g} {unit}")
            continue
        value = statistics.median(values)
        if counter == "peak_MB":
            note.append(f"{value:.0f} MB")
        elif counter.endswith("_latency_ms"):
            note.append(f"{counter[:-len('_latency_ms')].replace('_', ' ')} latency {value:.0f} ms")
        else:
            note.append(f"{counter} {value:g}")
    target_text = f">= {float(target):g}" if target else ""
    if ratios:
        if len(ratios) < int(rounds) and binary in failed:
            note.append(f"{int(rounds) - len(ratios)} rounds lost: {failed[binary][0][1]}")
        print(f"| {label} | {statistics.median(ratios):.2f} | {min(ratios):.2f}-{max(ratios):.2f} | {len(ratios)} "
              f"| {target_text} | {'; '.join(note)} |")
    else:
        why = skipped or (failed[binary][0][1] if binary in failed else "not measured")
        print(f"| {label} | not measured | | 0 | {target_text} | {why} |")
if fresh:
    t = results(fresh)
    first, again = t.get("BM_FreshMemory_FirstTouch"), t.get("BM_FreshMemory_Rewrite")
    if first and again:
        print()
        print(f"Fresh memory on this machine: writing 192 MB of new pages {first['real_time']:.0f} ms, "
              f"the same pages again {again['real_time']:.0f} ms")
print()
if failed:
    print(f"Benchmark runs that did not reach their end (time limit {limit} s each):")
    print("| run | why |")
    print("|---|---|")
    for key, why in runs:
        if why != "ok":
            print(f"| {key} | {why} |")
else:
    print(f"Every benchmark run reached its end ({len(runs)} runs, time limit {limit} s each).")
PY
exit 0
