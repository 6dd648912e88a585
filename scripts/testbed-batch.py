#!/usr/bin/env python3
"""Plays a batch of palace-testbed matches and sums up what their logs show.

Each match runs niced in its own work folder, at most --jobs at a time. For every match the summary gives
its exit code, wall and CPU seconds, the number of look-ahead roll-outs its engines started ("Predictor
... Starts!"), the roll-outs that hit their time-out ("AI takes for more than"), and any sanitizer report
on its error stream (AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer "runtime error:").
A match that fails keeps its folder; a clean one keeps only its output, so a long batch does not fill the
disk. The script exits non-zero when any match failed, timed out a roll-out or drew a sanitizer report.

  scripts/testbed-batch.py --binary build/release/apps/palace-testbed/palace-testbed \
      --mode classic --seeds 1001-1050 --seats 2,3,4 --out /tmp/batch-classic
"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import time

ROLL_OUT = re.compile(rb"Predictor \S+ Starts!")
TIME_OUT = re.compile(rb"AI takes for more than")
SANITIZER = re.compile(
    rb"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|UndefinedBehaviorSanitizer")


def parse_seeds(text):
    seeds = []
    for part in text.split(","):
        if "-" in part:
            first, last = part.split("-", 1)
            seeds.extend(range(int(first), int(last) + 1))
        elif part:
            seeds.append(int(part))
    return seeds


def count_in_file(path, pattern):
    count = 0
    try:
        with open(path, "rb") as log:
            for line in log:
                if pattern.search(line):
                    count += 1
    except OSError:
        pass
    return count


def play(args, mode, seats, seed):
    name = f"{mode}-{seats}-{seed}" if mode == "classic" else f"{mode}-{seed}"
    work = os.path.join(args.out, name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    command = ["nice", "-n", str(args.nice), args.binary, "--mode", mode, "--seed", str(seed),
               "--output", "result", "--work", work, "--timeout", str(args.timeout)]
    if mode == "classic":
        command += ["--seats", str(seats)]
    command += args.extra
    start = time.monotonic()
    with open(os.path.join(work, "stdout.txt"), "wb") as out, open(os.path.join(work, "stderr.txt"), "wb") as err:
        process = subprocess.Popen(command, stdout=out, stderr=err)
        _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    log = os.path.join(work, "log.txt")
    record = {
        "match": name, "mode": mode, "seats": seats, "seed": seed, "exit": code,
        "wall_s": round(wall, 1), "cpu_s": round(usage.ru_utime + usage.ru_stime, 1),
        "roll_outs": count_in_file(log, ROLL_OUT), "time_outs": count_in_file(log, TIME_OUT),
        "sanitizer": count_in_file(os.path.join(work, "stderr.txt"), SANITIZER),
    }
    with open(os.path.join(work, "stdout.txt"), "rb") as out:
        winner = [line for line in out.read().decode("utf-8", "replace").splitlines() if line.startswith("Winner")]
    record["winner"] = winner[-1] if winner else ""
    record["ok"] = code == 0 and record["time_outs"] == 0 and record["sanitizer"] == 0
    if record["ok"] and not args.keep:
        for leftover in os.listdir(work):
            if leftover not in ("stdout.txt", "stderr.txt"):
                path = os.path.join(work, leftover)
                shutil.rmtree(path, ignore_errors=True) if os.path.isdir(path) else os.remove(path)
    return record


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--mode", choices=["classic", "vs"], required=True)
    parser.add_argument("--seeds", required=True, help="e.g. 1001-1050 or 3,5,9")
    parser.add_argument("--seats", default="2,3,4", help="Classic seats, taken in turn per seed")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--nice", type=int, default=10)
    parser.add_argument("--timeout", type=int, default=1800)
    parser.add_argument("--out", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the logs of clean matches too")
    parser.add_argument("extra", nargs="*", help="further palace-testbed options, after --")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    seats = [int(s) for s in args.seats.split(",")]
    seeds = parse_seeds(args.seeds)
    summary_path = os.path.join(args.out, "summary.jsonl")
    records = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool, open(summary_path, "a") as summary:
        futures = [pool.submit(play, args, args.mode, seats[i % len(seats)], seed) for i, seed in enumerate(seeds)]
        for future in concurrent.futures.as_completed(futures):
            record = future.result()
            records.append(record)
            summary.write(json.dumps(record) + "\n")
            summary.flush()
            print(json.dumps(record), flush=True)
    failed = [r for r in records if not r["ok"]]
    slowest = max(records, key=lambda r: r["wall_s"]) if records else None
    print(f"matches {len(records)}, failed {len(failed)}, roll-outs {sum(r['roll_outs'] for r in records)}, "
          f"time-outs {sum(r['time_outs'] for r in records)}, sanitizer reports "
          f"{sum(r['sanitizer'] for r in records)}"
          + (f", slowest {slowest['match']} {slowest['wall_s']} s wall" if slowest else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
