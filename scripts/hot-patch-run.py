#!/usr/bin/env python3
"""The hot patch as a person meets it on the command line.

Publishes three resources with palace-devserver's encrypt command, serves them with palace-devserver,
and runs `palace --headless` against it twice on one data folder: the first run prints the download
plan of three files, their progress up to 100 % and the texts of the full table load; the second run
finds nothing to download and leaves the manifest as it was.

    hot-patch-run.py PALACE PALACE_DEVSERVER
"""

import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# The development key and vector of data/csv/Settings.csv (HOT_PATCH_AES_KEY, HOT_PATCH_AES_IV).
DEV_KEY = "PalaceCourtDevK1"
DEV_IV = "PalaceCourtDevIV"


def fail(message, output=""):
    print("FAIL: " + message)
    if output:
        print(output)
    sys.exit(1)


def run_palace(palace, addresses, persistent):
    completed = subprocess.run(
        [palace, "--headless", "--fps", "0", "--frames", "20000", "--server-addresses", str(addresses),
         "--persistent-dir", str(persistent), "--language", "en"],
        capture_output=True, text=True, timeout=120)
    lines = [line for line in completed.stdout.splitlines() if "[DEBUG]" not in line]
    output = "\n".join(lines)
    if completed.returncode != 0:
        fail("palace --headless exited with %d" % completed.returncode, output + completed.stderr[-4000:])
    return output


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    palace, devserver = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="palace-hot-patch-") as folder:
        root = Path(folder)
        source = root / "source"
        (source / "csv").mkdir(parents=True)
        for name, text in (("PatchNotes.txt", "Three new court cards\n"),
                           ("PatchGreeting.txt", "Welcome back to the court\n"),
                           ("PatchRules.txt", "A rule mended\n")):
            (source / "csv" / name).write_text(text)
        published = root / "published"
        environment = dict(os.environ, PALACE_RESOURCE_AES_KEY=DEV_KEY, PALACE_RESOURCE_AES_IV=DEV_IV)
        publish = subprocess.run([devserver, "encrypt", str(source), str(published)], env=environment,
                                 capture_output=True, text=True, timeout=60)
        if publish.returncode != 0:
            fail("publishing failed", publish.stdout + publish.stderr)
        print(publish.stdout.strip())

        work = root / "server"
        server = subprocess.Popen([devserver, "--out", str(work), "--db", ":memory:", "--hot-patch-dir",
                                   str(published)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            addresses = work / "addresses.json"
            for _ in range(300):
                if addresses.exists() and addresses.stat().st_size > 0:
                    try:
                        json.loads(addresses.read_text())
                        break
                    except ValueError:
                        pass
                time.sleep(0.1)
            else:
                fail("palace-devserver wrote no addresses.json")

            persistent = root / "player"
            first = run_palace(palace, addresses, persistent)
            print("first run:\n" + first)
            for expected in ("hot patch plan: 3 files", "hot patch progress:", "tables loaded; language",
                             "TXT_WELCOME: "):
                if expected not in first:
                    fail("the first run did not print " + repr(expected))
            if "100" not in [line for line in first.splitlines() if "progress" in line][-1]:
                fail("the first run's progress did not reach 100 %")
            manifests = list(persistent.rglob("external-resources.txt"))
            if not manifests:
                fail("the first run wrote no manifest")
            before = manifests[0].read_bytes()

            second = run_palace(palace, addresses, persistent)
            print("second run:\n" + second)
            if "hot patch plan: nothing to download" not in second or "download " in second.replace(
                    "nothing to download", ""):
                fail("the second run downloaded again")
            if manifests[0].read_bytes() != before:
                fail("the second run rewrote the manifest")
        finally:
            server.terminate()
            server.wait(timeout=30)
    print("hot patch: three files on the first run, none on the second")
    return 0


if __name__ == "__main__":
    sys.exit(main())
