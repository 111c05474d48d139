#!/usr/bin/env python3
"""Two ./play started at once, as a double click on a launcher does: their
builds never run together, and each then starts its game, the second while
the first still runs.

  play_twice.py --play <the play script>

The script runs in a folder of its own, with a build, a setup step and a
game that stand in for the real ones and note what they do.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

FAKE_BUILD = """#!/bin/sh
# A build: notes when another one is running in the same folder.
mkdir "$EVENTS.building" 2>/dev/null || echo overlap >> "$EVENTS"
echo build >> "$EVENTS"
sleep 1
rmdir "$EVENTS.building"
"""

FAKE_GAME = """#!/bin/sh
echo game start >> "$EVENTS"
sleep 3
echo game end >> "$EVENTS"
"""


def script(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--play", required=True)
    args = parser.parse_args()
    root = tempfile.mkdtemp(prefix="zp_play_")
    try:
        shutil.copy(args.play, os.path.join(root, "play"))
        script(os.path.join(root, "tools", "setup.sh"), "#!/bin/sh\n")
        os.makedirs(os.path.join(root, "build"))
        open(os.path.join(root, "build", "build.ninja"), "w").close()  # configured
        script(os.path.join(root, "path", "ninja"), FAKE_BUILD)
        script(os.path.join(root, "run", "bin", "zoropuni"), FAKE_GAME)
        events = os.path.join(root, "events")
        env = dict(os.environ, EVENTS=events, PATH=os.path.join(root, "path") + os.pathsep + os.environ["PATH"])
        plays = [subprocess.Popen([os.path.join(root, "play")], env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT) for _ in range(2)]
        outputs = [p.communicate(timeout=60)[0].decode() for p in plays]
        codes = [p.returncode for p in plays]
        with open(events) as f:
            seen = f.read().split("\n")[:-1]
        failures = []
        if codes != [0, 0]:
            failures.append(f"exit codes {codes}; output {outputs}")
        if "overlap" in seen or seen.count("build") != 2:
            failures.append(f"the two builds ran together: {seen}")
        if seen.count("game start") != 2:
            failures.append(f"not both games started: {seen}")
        elif seen.index("game end") < len(seen) - 1 - seen[::-1].index("game start"):
            failures.append(f"the second game waited for the first to end: {seen}")
        for failure in failures:
            print("FAIL:", failure)
        return 1 if failures else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
