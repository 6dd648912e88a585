#!/usr/bin/env python3
"""Plays one Classic and one VS seed twice with palace-testbed: once free, once pinned to one core
(taskset -c 0) while busy processes load that core. The two runs of a seed must agree: the same result,
the same calls of the watched seat in the same order, and the same envelopes received by it.

The received envelopes are compared as a collection, without their tick stamps: envelopes that other
seats send independently of each other reach the watched seat in the order the server happened to relay
them, and their ticks count the watched seat's frames at arrival. Neither changes a move of the match.

Usage: same-seed-check.py PALACE_TESTBED [--keep DIR]
Exit status 0 when every seed agrees, 1 when one does not, 2 when a run fails.
"""

import argparse
import collections
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

# The cases: a name and the palace-testbed arguments that fix the match. One roll-out per candidate
# keeps the look-ahead (and its random draws) in play without making the check slow.
CASES = [
    ("classic-3-seats", ["--mode", "classic", "--seats", "3", "--seed", "7", "--look-ahead", "1"]),
    ("vs", ["--mode", "vs", "--seed", "3", "--look-ahead", "1"]),
]
LOAD_PROCESSES = 2
RUN_TIMEOUT_S = 900


def strip_ticks(value):
    if isinstance(value, dict):
        return {k: strip_ticks(v) for k, v in value.items() if k not in ("Tick", "Timestamp")}
    if isinstance(value, list):
        return [strip_ticks(v) for v in value]
    return value


def read_command_log(work):
    paths = sorted(glob.glob(os.path.join(work, "CommandList_*.txt")))
    if not paths:
        raise RuntimeError("no command log in " + work)
    calls = []
    received = collections.Counter()
    with open(paths[-1], encoding="utf-8") as log:
        for number, line in enumerate(log, 1):
            line = line.strip()
            if not line.startswith("{"):
                continue
            try:
                record = strip_ticks(json.loads(line))
            except json.JSONDecodeError as error:
                raise RuntimeError("%s:%d: %s" % (paths[-1], number, error)) from error
            content = record.get("Content", {})
            if record.get("Type") == "Call":
                # The flush of the server queue is made once per engine pass that had something to send,
                # so how often it appears follows the machine's speed, not the match.
                if content.get("Call") != "OnServerQueueFlush":
                    calls.append(json.dumps(content, sort_keys=True))
            else:
                received[json.dumps(content, sort_keys=True)] += 1
    return calls, received


def play(testbed, arguments, work, pinned):
    os.makedirs(work, exist_ok=True)
    command = [testbed] + arguments + ["--present-pause", "0", "--output", "result", "--work", work]
    load = []
    if pinned:
        command = ["taskset", "-c", "0"] + command
        busy = [sys.executable, "-c", "while True: pass"]
        load = [subprocess.Popen(["taskset", "-c", "0"] + busy) for _ in range(LOAD_PROCESSES)]
    try:
        run = subprocess.run(command, capture_output=True, text=True, timeout=RUN_TIMEOUT_S)
    finally:
        for process in load:
            process.kill()
            process.wait()
    if run.returncode != 0:
        raise RuntimeError("%s exited %d:\n%s%s" % (" ".join(command), run.returncode, run.stdout[-2000:],
                                                   run.stderr[-2000:]))
    result = run.stdout[run.stdout.find("Result:"):] if "Result:" in run.stdout else run.stdout
    calls, received = read_command_log(work)
    return result.strip(), calls, received


def compare(name, free, pinned):
    agree = True
    if free[0] != pinned[0]:
        print("%s: results differ\nfree:\n%s\npinned:\n%s" % (name, free[0], pinned[0]))
        agree = False
    if free[1] != pinned[1]:
        first = next(i for i, (a, b) in enumerate(zip(free[1] + [""], pinned[1] + [""])) if a != b)
        print("%s: calls differ from call %d:\n free   %s\n pinned %s" %
              (name, first, (free[1] + ["(none)"])[first], (pinned[1] + ["(none)"])[first]))
        agree = False
    if free[2] != pinned[2]:
        only_free = free[2] - pinned[2]
        only_pinned = pinned[2] - free[2]
        print("%s: received envelopes differ: %d only free, %d only pinned" %
              (name, sum(only_free.values()), sum(only_pinned.values())))
        for text in list(only_free)[:3]:
            print(" only free:   " + text)
        for text in list(only_pinned)[:3]:
            print(" only pinned: " + text)
        agree = False
    if agree:
        print("%s: same result, %d calls and %d received envelopes in both runs" %
              (name, len(free[1]), sum(free[2].values())))
    return agree


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("testbed")
    parser.add_argument("--keep", help="folder for the runs' work folders (kept)")
    options = parser.parse_args()
    if shutil.which("taskset") is None:
        print("taskset is not installed")
        return 2
    root = options.keep or tempfile.mkdtemp(prefix="palace-same-seed-")
    all_agree = True
    try:
        for name, arguments in CASES:
            free = play(options.testbed, arguments, os.path.join(root, name, "free"), False)
            pinned = play(options.testbed, arguments, os.path.join(root, name, "pinned"), True)
            all_agree = compare(name, free, pinned) and all_agree
    except (RuntimeError, subprocess.TimeoutExpired) as error:
        print(error)
        return 2
    finally:
        if not options.keep:
            shutil.rmtree(root, ignore_errors=True)
    return 0 if all_agree else 1


if __name__ == "__main__":
    sys.exit(main())
