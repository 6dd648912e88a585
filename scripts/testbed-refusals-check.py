#!/usr/bin/env python3
"""Feeds palace-testbed malformed test-bed folders, replays, work folders and data folders, as a new user
might, and checks that each is refused before any match starts: a non-zero exit and a message that names
the file (and the line, where the fault has one). A run that is still going after RUN_TIMEOUT_S counts as
a hang, not as a refusal.

Usage: testbed-refusals-check.py PALACE_TESTBED
Exit status 0 when every case is refused as expected, 1 otherwise.
"""

import os
import shutil
import subprocess
import sys
import tempfile

# The upper bound of one refused run: a refusal takes a fraction of a second; a run that plays a match
# instead would take minutes.
RUN_TIMEOUT_S = 120

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = os.path.join(REPO, "data", "play", "testbed", "classic-2")
SET_UP_RECORD = ('{"Type": "Action", "Content": {"Action": "MatchInitAction", "Tick": 0, "TargetID": '
                 '"ClassicGameplayManager", "Content": {"PlayerList": []}}}\n')


def sample(folder):
    shutil.copytree(SAMPLE, folder)


def write(path, text):
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


def replace_first(path, old, new):
    with open(path, encoding="utf-8") as file:
        text = file.read()
    if old not in text:
        raise RuntimeError("%s holds no %r" % (path, old))
    write(path, text.replace(old, new, 1))


# Each case: a name, a function that makes its input below the root and returns the palace-testbed
# arguments, and the piece the message must hold ({root} is the case's folder).
def replay_with_wait(root):
    os.makedirs(root)
    write(os.path.join(root, "CommandList.txt"), SET_UP_RECORD + '{"Type": "Wait", "Content": {"TimeMS": 5}}\n')
    return ["--replay", root]


def replay_without_set_up(root):
    os.makedirs(root)
    write(os.path.join(root, "CommandList.txt"),
          '{"Type": "Call", "Content": {"Call": "OnTurnEndClicked", "TargetID": "100_TurnEndButton"}}\n')
    return ["--replay", root]


def replay_of_garbage(root):
    os.makedirs(root)
    write(os.path.join(root, "CommandList.txt"), "this is not\na command list\n")
    return ["--replay", root]


def absurd_computer_count(root):
    sample(root)
    write(os.path.join(root, "ExtraSettings.csv"), "AI_COUNT,2147483647\n")
    return ["--testbed", root]


def duplicated_setting(root):
    sample(root)
    write(os.path.join(root, "ExtraSettings.csv"), "AI_COUNT,1\nAI_ID_0,200\nAI_COUNT,1\n")
    return ["--testbed", root]


def story_folder_outside(root):
    sample(root)
    write(os.path.join(root, "ExtraSettings.csv"), "AI_COUNT,1\nAI_ID_0,200\nSTORY_FOLDER,/tmp\n")
    return ["--testbed", root]


def negative_card_count(root):
    sample(root)
    replace_first(os.path.join(root, "ASMatchInit.txt"), '"Count": 2', '"Count": -3')
    return ["--testbed", root]


def deep_command_list(root):
    sample(root)
    write(os.path.join(root, "CommandList.json"), "[" * 5000 + "]" * 5000 + "\n")
    return ["--testbed", root]


def empty_command_list(root):
    sample(root)
    write(os.path.join(root, "CommandList.json"), "")
    return ["--testbed", root]


def unwritable_work_folder(root):
    os.makedirs(root)
    # A file where the work folder should be: nothing can be made inside it.
    write(os.path.join(root, "work"), "a file, not a folder\n")
    return ["--testbed", SAMPLE, "--work", os.path.join(root, "work", "inside")]


def empty_data_table(root):
    shutil.copytree(os.path.join(REPO, "data"), os.path.join(root, "data"))
    write(os.path.join(root, "data", "csv", "ClassicSkillInfo.csv"), "")
    return ["--mode", "classic", "--seats", "2", "--data", os.path.join(root, "data")]


CASES = [
    ("replay with a Wait record", replay_with_wait,
     "{root}/CommandList.txt:2: a replay holds only Call and Action records, got a Wait record"),
    ("replay without its set-up", replay_without_set_up, "{root}/CommandList.txt"),
    ("replay of garbage", replay_of_garbage, "{root}/CommandList.txt: the command list holds no record"),
    ("AI_COUNT 2147483647", absurd_computer_count,
     "{root}/ExtraSettings.csv line 1: AI_COUNT must lie from 0 to 3, got 2147483647"),
    ("a setting given twice", duplicated_setting, "{root}/ExtraSettings.csv line 3"),
    ("STORY_FOLDER outside the folder", story_folder_outside, "{root}/ExtraSettings.csv line 3: STORY_FOLDER"),
    ("a negative card count", negative_card_count, "{root}/ASMatchInit.txt:"),
    ("a command list nested 5000 deep", deep_command_list,
     "{root}/CommandList.json:1: the JSON is nested deeper than"),
    ("an empty command list", empty_command_list, "{root}/CommandList.json: the command list holds no record"),
    ("an unwritable work folder", unwritable_work_folder, "the work folder {root}/work/inside"),
    ("an empty table in the data folder", empty_data_table, "ClassicSkillInfo.csv"),
]


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    testbed = sys.argv[1]
    base = tempfile.mkdtemp(prefix="palace-refusals-")
    failures = 0
    try:
        for number, (name, make, piece) in enumerate(CASES):
            root = os.path.join(base, "case%d" % number)
            arguments = make(root)
            expected = piece.format(root=root)
            command = [testbed] + arguments + ["--output", "result"]
            if "--work" not in arguments:
                command += ["--work", os.path.join(base, "work%d" % number)]
            try:
                run = subprocess.run(command, capture_output=True, text=True, timeout=RUN_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                print("FAIL %s: still running after %d s" % (name, RUN_TIMEOUT_S))
                failures += 1
                continue
            if run.returncode == 0 or run.returncode < 0 or expected not in run.stderr:
                print("FAIL %s: exit %d, expected a message with %r, got:\n%s" %
                      (name, run.returncode, expected, run.stderr[-1500:]))
                failures += 1
            else:
                print("ok   %s: exit %d, %s" % (name, run.returncode, run.stderr.splitlines()[0][:160]))
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print("every case refused" if failures == 0 else "%d of %d cases not refused as expected" %
          (failures, len(CASES)))
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
