#!/usr/bin/env python3
"""Fails when a source file includes across a forbidden layer boundary.

Calls go downward only: the engine knows nothing of the platform or the client, the platform knows
neither, and inside the engine and the client each folder may include only the folders below it.
The rules are a table of (folder of the including file, include prefixes it must not use, exceptions).
The longest matching folder wins, so a sub-folder can be stricter or looser than its parent.

Usage: check-layers.py [ROOT]   (ROOT defaults to the repository this script lives in)
"""
import os
import re
import sys

ENGINE_CORE = ["engine/cards/", "engine/turns/", "engine/match/"]
TESTBED = "engine/match/testbed/"
# What no file of the layer may include, whatever its folder; the longest matching rule wins, so every
# sub-folder rule repeats these.
ENGINE_WIDE = ["platform/", "client/", "tools/", "apps/", "tests/", TESTBED]
CLIENT_WIDE = ["tools/", "apps/", "tests/", "engine/ai/", TESTBED, "engine/server/"]
CLIENT_ALLOWED = ["engine/server/OfflineMatchHost.h"]

# (folder, forbidden include prefixes, allowed prefixes that override a forbidden one)
RULES = [
    ("engine/", ENGINE_WIDE, []),
    ("engine/foundation/", ENGINE_WIDE + ["engine/actions/", "engine/server/", "engine/ai/"] + ENGINE_CORE, []),
    ("engine/actions/", ENGINE_WIDE + ["engine/server/", "engine/ai/"] + ENGINE_CORE, []),
    ("engine/cards/", ENGINE_WIDE + ["engine/server/", "engine/ai/"], []),
    ("engine/turns/", ENGINE_WIDE + ["engine/server/", "engine/ai/"], []),
    ("engine/match/", ENGINE_WIDE + ["engine/server/", "engine/ai/"], []),
    # The test-bed runner drives whole offline matches, so it may reach the server and the computer
    # players; nothing else in the engine may include it.
    (TESTBED, ["platform/", "client/", "tools/", "apps/", "tests/"], []),
    ("engine/server/", ENGINE_WIDE + ["engine/ai/"], []),
    ("engine/ai/", ENGINE_WIDE, []),
    ("platform/", ["engine/", "client/", "tools/", "apps/", "tests/"], []),
    ("client/", CLIENT_WIDE, CLIENT_ALLOWED),
    ("client/foundation/", CLIENT_WIDE + ["client/net/", "client/table/", "client/lobby/", "client/collection/",
                                          "client/story/"], CLIENT_ALLOWED),
    ("client/net/", CLIENT_WIDE + ["client/table/", "client/lobby/", "client/collection/", "client/story/"],
     CLIENT_ALLOWED),
    ("client/table/", CLIENT_WIDE + ["client/lobby/", "client/collection/", "client/story/"], CLIENT_ALLOWED),
    ("client/collection/", CLIENT_WIDE + ["client/lobby/", "client/story/"], CLIENT_ALLOWED),
    ("client/lobby/", CLIENT_WIDE + ["client/story/"], CLIENT_ALLOWED),
    ("client/story/", CLIENT_WIDE, CLIENT_ALLOWED),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".ipp")


def rule_for(path):
    best = None
    for rule in RULES:
        if path.startswith(rule[0]) and (best is None or len(rule[0]) > len(best[0])):
            best = rule
    return best


def check(root):
    faults = []
    for top in ("engine", "platform", "client"):
        base = os.path.join(root, top)
        for folder, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                rule = rule_for(rel)
                if rule is None:
                    continue
                with open(full, encoding="utf-8", errors="replace") as handle:
                    for number, line in enumerate(handle, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = match.group(1)
                        if any(target.startswith(allowed) for allowed in rule[2]):
                            continue
                        for forbidden in rule[1]:
                            if target.startswith(forbidden):
                                faults.append(f"{rel}:{number}: includes {target} "
                                              f"({rule[0]} may not include {forbidden})")
                                break
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} include(s) cross a forbidden layer boundary")
        return 1
    print("check-layers: every include calls downward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
