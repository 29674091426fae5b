#!/usr/bin/env python3
"""A studio's day at a real X display, in parts that run side by side.

Each part (a module part_*.py beside this file) is a day of its own: it starts Xvfb with a window
manager, installs the station from the test build into a fresh application folder and home (as
scripts/run.sh installs it), and works it only as an operator does: clicks at the controls' places on
the screen and key presses, both sent through the X server. Each step checks what the station wrote
(the sitting folder, the saved print, the settings after a restart) and what the screen shows. A failed
step leaves a screenshot in its part's output folder, and the steps after it in that part fail unrun.

A part module holds
    STEPS   [(name, step, what it waits for or None)], in order; a step is step(day) (daylib.Day).
            A part starts from nothing: its first step is daylib's first_start, or it begins with
            daylib.CAMERA_SITTING or daylib.THREE_PICTURES.
    SCREEN  (width, height) of the operator's screen, optional (1600x1000).
Steps that more than one part takes, and the helpers they share, live in daylib.py. A new step goes
into the part whose ground it stands on, or into a new part when it needs none of theirs, so that the
day's length stays near its longest part.

Steps that wait for a mend are skipped with a line that names what they wait for; VORL_XDAY_ALL=1 runs
them too, and VORL_XDAY_STEPS=N only the first N of each part. The waits are doubled for slow machines;
VORL_XDAY_TIME_SCALE sets that factor. VORL_XDAY_PARTS=N runs at most N parts at once (all by default).

    studio_day.py --build BUILD_DIR --source SOURCE_DIR [--out FOLDER] [--part NAME ...]

Every part's lines are printed as they come, named by their part; the last line reads "N passed,
N failed" over all the parts run. The names of the parts that failed are written to FOLDER/failed-parts.
"""

import argparse
import importlib
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

SUMMARY = re.compile(r"^studio-day part (\S+): (\d+) passed, (\d+) failed, (\d+) skipped$")


def part_names():
    return sorted(n[len("part_"):-len(".py")] for n in os.listdir(HERE) if n.startswith("part_") and n.endswith(".py"))


def run_part(name, args):
    """Works one part in this process; prints its lines and its own summary. Returns (passed, failed, skipped)."""
    from daylib import Day
    from xdesk import StepFailed, check
    module = importlib.import_module(f"part_{name}")
    steps = module.STEPS
    run_all = os.environ.get("VORL_XDAY_ALL") == "1"
    last_step = int(os.environ.get("VORL_XDAY_STEPS", "0")) or len(steps)
    first_steps = {"first_start", "restart"}

    day = Day(args, screen=getattr(module, "SCREEN", (1600, 1000)))
    passed = failed = skipped = 0
    broken = None  # the step whose failure leaves the rest of the part without its ground
    started = time.monotonic()
    try:
        day.display.start()
        from daylib import Station
        day.station = Station(args.build, args.source, day.root, day.display)
        day.make_pictures()
        for number, (step_name, step, waits_for) in enumerate(steps[:last_step], 1):
            if waits_for and not run_all:
                print(f"studio day: skipped: {step_name} ({waits_for})", flush=True)
                skipped += 1
                continue
            if broken:
                failed += 1
                print(f"studio day: FAILED: {step_name}: not run after '{broken}' failed", flush=True)
                continue
            t0 = time.monotonic()
            try:
                check(day.station.running() or step.__name__ in first_steps, "the station is not running")
                step(day)
                passed += 1
                print(f"studio day: ok: {step_name} ({time.monotonic() - t0:.1f} s)", flush=True)
            except Exception as e:  # a step's own failure or a broken tool: both fail the step
                failed += 1
                if not waits_for:
                    broken = step_name
                picture = os.path.join(args.out, f"{number:02d}-{re.sub(r'[^A-Za-z0-9]+', '-', step_name).strip('-')}.png")
                day.display.save_shot(picture)
                from daylib import keep_station_log
                keep_station_log(day, args.out)
                reason = str(e) if isinstance(e, StepFailed) else traceback.format_exc().strip()
                if not day.station.running():
                    reason += " (the station had ended)"
                print(f"studio day: FAILED: {step_name}: {reason} (screen: {picture})", flush=True)
    except StepFailed as e:
        failed += 1
        print(f"studio day: FAILED: the display: {e}", flush=True)
    finally:
        if day.station:
            day.station.kill()
        day.display.stop()
        shutil.rmtree(day.root, ignore_errors=True)
    print(f"studio day: took {time.monotonic() - started:.0f} s; the logs are in {args.out}", flush=True)
    print(f"studio-day part {name}: {passed} passed, {failed} failed, {skipped} skipped", flush=True)
    return passed, failed, skipped


def run_parts(names, args):
    """Each part in a process of its own, at most VORL_XDAY_PARTS at once; their lines as they come."""
    limit = int(os.environ.get("VORL_XDAY_PARTS", "0")) or len(names)
    totals = {}
    lock = threading.Lock()
    slots = threading.Semaphore(limit)
    children = []

    def work(name):
        with slots:
            out = os.path.join(args.out, name)
            os.makedirs(out, exist_ok=True)
            child = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--build", args.build,
                                      "--source", args.source, "--out", out, "--part", name, "--alone"],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                     start_new_session=True)
            with lock:
                children.append(child)
            for line in child.stdout:
                line = line.rstrip("\n")
                found = SUMMARY.match(line)
                with lock:
                    if found:
                        totals[name] = tuple(int(n) for n in found.groups()[1:])
                    print(f"[{name}] {line}", flush=True)
            child.wait()
            with lock:
                if name not in totals:
                    print(f"[{name}] studio day: FAILED: the part ended with {child.returncode} before its summary",
                          flush=True)
                    totals[name] = (0, 1, 0)

    def stop(*_):
        for child in children:
            try:
                os.killpg(child.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        sys.exit(1)
    signal.signal(signal.SIGTERM, stop)
    threads = [threading.Thread(target=work, args=(name,)) for name in names]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return totals


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--out")
    parser.add_argument("--part", action="append", help="run only this part (repeat for more)")
    parser.add_argument("--alone", action="store_true", help=argparse.SUPPRESS)  # one part, in this process
    args = parser.parse_args()
    args.build, args.source = os.path.abspath(args.build), os.path.abspath(args.source)
    args.out = os.path.abspath(args.out or os.path.join(args.build, "studio-day"))

    if args.alone:
        # Ended from outside, the part still takes its display and station down with it.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
        os.makedirs(args.out, exist_ok=True)
        _, failed, _ = run_part(args.part[0], args)
        return 1 if failed else 0

    known = part_names()
    names = args.part or known
    unknown = [n for n in names if n not in known]
    if unknown:
        parser.error(f"no part {unknown}; the parts are {known}")
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    started = time.monotonic()
    totals = run_parts(names, args)
    passed, failed, skipped = (sum(t[i] for t in totals.values()) for i in range(3))
    broken = sorted(n for n, t in totals.items() if t[1])
    with open(os.path.join(args.out, "failed-parts"), "w") as f:
        f.write("".join(n + "\n" for n in broken))
    print(f"studio day: {len(names)} parts took {time.monotonic() - started:.0f} s side by side; "
          f"the logs are in {args.out}")
    if broken:
        print(f"studio day: the parts that failed: {' '.join(broken)}")
    if skipped:
        print(f"studio day: {skipped} steps wait for their mends (VORL_XDAY_ALL=1 runs them)")
    print(f"studio-day: {passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
