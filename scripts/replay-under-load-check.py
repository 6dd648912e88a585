#!/usr/bin/env python3
"""Records VS matches with palace-testbed, then plays each recording back several times side by side
and checks that every replay reaches the recorded result (each seat's win or loss and result HP). The
shipped recordings of data/play/replays/ are played along with them, against the results their
Result.json gives.

The replays run at once, so they compete for the machine with each other (and with whatever else runs):
a replay whose moves depend on how its threads happen to be scheduled parts from its recording here.

Usage: replay-under-load-check.py PALACE_TESTBED [--keep DIR] [--replays N]
Exit status 0 when every replay agrees, 1 when one does not, 2 when a run fails.
"""

import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

# Matches between computer players, both seats' support decisions recorded; no look-ahead keeps each
# recording to seconds.
SEEDS = [3, 21]
RUN_TIMEOUT_S = 600
SHIPPED = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "data", "play", "replays")


def result_lines(text):
    return [line.strip() for line in text.splitlines() if line.strip().startswith("player ")]


def shipped_results(folder):
    """The result lines a replay of a shipped folder must print, from its Result.json."""
    with open(os.path.join(folder, "Result.json"), encoding="utf-8") as text:
        result = json.load(text)
    winners = set(result["winnerIDList"])
    return ["player %s: %s, result HP %d" % (player, "wins" if player in winners else "loses", score)
            for player, score in zip(result["playerIDList"], result["scoreList"])]


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=RUN_TIMEOUT_S)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary")
    parser.add_argument("--keep", help="keep the recordings and logs in this folder")
    parser.add_argument("--replays", type=int, default=2, help="replays of each recording, side by side")
    args = parser.parse_args()
    root = args.keep or tempfile.mkdtemp(prefix="palace-replay-load-")
    os.makedirs(root, exist_ok=True)
    status = 0
    try:
        recordings = {}
        for seed in SEEDS:
            work = os.path.join(root, "record-%d" % seed)
            shutil.rmtree(work, ignore_errors=True)
            code, out, err = run([args.binary, "--mode", "vs", "--seed", str(seed), "--look-ahead", "0",
                                  "--output", "result", "--work", work])
            logs = sorted(glob.glob(os.path.join(work, "CommandList_*.txt")))
            if code != 0 or not logs or not result_lines(out):
                print("recording seed %d failed (exit %d):\n%s%s" % (seed, code, out, err[-2000:]))
                return 2
            recordings["seed-%d" % seed] = (logs[-1], result_lines(out))
            print("seed %d recorded: %s" % (seed, "; ".join(result_lines(out))))
        for name in sorted(os.listdir(SHIPPED)) if os.path.isdir(SHIPPED) else []:
            folder = os.path.join(SHIPPED, name)
            if os.path.isfile(os.path.join(folder, "CommandList.txt")):
                recordings[name] = (folder, shipped_results(folder))

        replays = []
        for seed, (log, _) in recordings.items():
            for number in range(args.replays):
                work = os.path.join(root, "replay-%s-%d" % (seed, number))
                shutil.rmtree(work, ignore_errors=True)
                command = [args.binary, "--replay", log, "--output", "result", "--work", work]
                replays.append((seed, number, subprocess.Popen(command, stdout=subprocess.PIPE,
                                                               stderr=subprocess.PIPE)))
        for seed, number, process in replays:
            try:
                out, err = process.communicate(timeout=RUN_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                process.kill()
                out, err = process.communicate()
                print("replay %d of %s timed out" % (number, seed))
                status = max(status, 2)
                continue
            out = out.decode("utf-8", "replace")
            expected = recordings[seed][1]
            got = result_lines(out)
            if process.returncode != 0:
                print("replay %d of %s failed (exit %d):\n%s%s" %
                      (number, seed, process.returncode, out, err.decode("utf-8", "replace")[-2000:]))
                status = max(status, 2)
            elif got != expected:
                print("replay %d of %s parts from its recording: %s, recorded %s" %
                      (number, seed, "; ".join(got), "; ".join(expected)))
                status = max(status, 1)
            else:
                print("replay %d of %s: %s" % (number, seed, "; ".join(got)))
    finally:
        if not args.keep and status == 0:
            shutil.rmtree(root, ignore_errors=True)
        elif status != 0:
            print("logs kept in " + root)
    return status


if __name__ == "__main__":
    sys.exit(main())
