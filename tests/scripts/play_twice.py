#!/usr/bin/env python3
"""./play started while another one is building or about to: their builds
never run together, each then starts its game, and a ./play says nothing when
it had nothing to wait for.

  play_twice.py --play <the play script>

Each case runs the script in a folder of its own, with a build, a setup step
and a game that stand in for the real ones and note what they do in a file
outside that folder. The cases run side by side.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

WAITING = "Waiting for another ./play to finish building"

# $BUILD says what the build does this time: "work" builds for a second,
# "held" builds until $AUX/release exists, "none" has nothing to do but still
# takes a moment (the real one re-checks the source folders), "fail" fails,
# "linger" is done at once but leaves a child running until $AUX/release.
# The waits end on their own after about 30 s, so that nothing outlives a
# broken run for long.
FAKE_BUILD = """#!/bin/sh
mkdir "$AUX/building" 2>/dev/null || echo overlap >> "$AUX/events"
echo "build $PLAY" >> "$AUX/events"
released() {
    i=0
    while [ ! -e "$AUX/release" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done
}
status=0
case $BUILD in
    work) echo "[1/1] Building the game"; sleep 1 ;;
    held) echo "[1/1] Building the game"; released ;;
    none) sleep 0.3 ;;
    fail) echo "error: the game does not compile"; status=1 ;;
    linger) (released; echo "lingerer end" >> "$AUX/events") </dev/null >/dev/null 2>&1 & ;;
esac
echo "built $PLAY" >> "$AUX/events"
rmdir "$AUX/building"
exit $status
"""

FAKE_GAME = """#!/bin/sh
echo "game start $PLAY" >> "$AUX/events"
sleep "$GAME_SECONDS"
echo "game end $PLAY" >> "$AUX/events"
"""


# A program cannot start while a file of it is open for writing, and a child
# that another case forks meanwhile holds that file open until it runs its own
# program ("Text file busy"): writing one and starting one never overlap.
SPAWN = threading.Lock()


def script(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with SPAWN:
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)


def tree(root):
    return sorted(os.path.relpath(os.path.join(d, n), root)
                  for d, dirs, files in os.walk(root) for n in dirs + files)


class Case:
    """A project folder with the script and the stand-ins, and the ./play
    started in it."""

    def __init__(self, play):
        self.aux = tempfile.mkdtemp(prefix="zp_play_")
        self.root = os.path.join(self.aux, "project")
        self.play_text = open(play).read()
        script(os.path.join(self.root, "play"), self.play_text)
        script(os.path.join(self.root, "tools", "setup.sh"), "#!/bin/sh\n")
        os.makedirs(os.path.join(self.root, "build"))
        open(os.path.join(self.root, "build", "build.ninja"), "w").close()  # configured
        os.makedirs(os.path.join(self.root, "run", "data"))
        script(os.path.join(self.root, "run", "bin", "zoropuni"), FAKE_GAME)
        script(os.path.join(self.aux, "path", "ninja"), FAKE_BUILD)
        open(os.path.join(self.aux, "events"), "w").close()
        self.plays = []

    def start(self, build, game_seconds=0.3):
        env = dict(os.environ, AUX=self.aux, PLAY=str(len(self.plays) + 1), BUILD=build,
                   GAME_SECONDS=str(game_seconds),
                   PATH=os.path.join(self.aux, "path") + os.pathsep + os.environ["PATH"])
        # Started from elsewhere: ./play finds its own folder.
        with SPAWN:
            p = subprocess.Popen([os.path.join(self.root, "play")], env=env, cwd="/",
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 start_new_session=True)
        p.lines = []
        p.waiting = threading.Event()
        p.reader = threading.Thread(target=self._read, args=(p,), daemon=True)
        p.reader.start()
        self.plays.append(p)
        return p

    @staticmethod
    def _read(p):
        for line in p.stdout:
            p.lines.append(line.decode())
            if WAITING in p.lines[-1]:
                p.waiting.set()

    def output(self, p):
        p.wait(timeout=60)
        p.reader.join(timeout=60)
        return "".join(p.lines)

    def events(self):
        with open(os.path.join(self.aux, "events")) as f:
            return f.read().split("\n")[:-1]

    def until_event(self, event, timeout=30):
        end = time.monotonic() + timeout
        while event not in self.events() and time.monotonic() < end:
            time.sleep(0.02)
        return event in self.events()

    def release(self):
        open(os.path.join(self.aux, "release"), "w").close()

    def close(self):
        self.release()
        for p in self.plays:
            try:
                p.wait(timeout=60)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
        shutil.rmtree(self.aux, ignore_errors=True)


def in_order(seen, first, then):
    return first in seen and then in seen and seen.index(first) < seen.index(then)


def two_building(case):
    """Two at once, both with work to do: one builds after the other, each
    starts its game, the second while the first still runs; the lock leaves
    no file behind."""
    before = tree(case.root)
    plays = [case.start("work", game_seconds=4) for _ in range(2)]
    outputs = [case.output(p) for p in plays]
    seen = case.events()
    failures = []
    if [p.returncode for p in plays] != [0, 0]:
        failures.append(f"exit codes {[p.returncode for p in plays]}; output {outputs}")
    if "overlap" in seen or sum(e.startswith("build ") for e in seen) != 2:
        failures.append(f"the two builds ran together: {seen}")
    starts = [e for e in seen if e.startswith("game start")]
    if len(starts) != 2:
        failures.append(f"not both games started: {seen}")
    elif not in_order(seen, starts[1], "game end " + starts[0].split()[-1]):
        failures.append(f"the second game waited for the first to end: {seen}")
    if tree(case.root) != before:
        failures.append(f"the folder changed: {sorted(set(tree(case.root)) ^ set(before))}")
    return failures


def two_built(case):
    """Two at once on a built tree say nothing: a pass with nothing to build
    is not a wait worth a line."""
    plays = [case.start("none") for _ in range(2)]
    outputs = [case.output(p) for p in plays]
    seen = case.events()
    failures = []
    if [p.returncode for p in plays] != [0, 0] or any(outputs):
        failures.append(f"exit codes {[p.returncode for p in plays]}; output {outputs}")
    if "overlap" in seen or sum(e.startswith("game start") for e in seen) != 2:
        failures.append(f"not one pass after the other, then both games: {seen}")
    return failures


def held_by(case, kill_first):
    """A second ./play waits for a build that is under way, says so, and
    builds after it; `kill_first` kills the first one's script with -9 once
    its build runs, else the script is replaced by a fresh copy, as a pull
    does, before the second starts from it."""
    first = case.start("held")
    failures = []
    if not case.until_event("build 1"):
        return [f"the first build never started: {case.output(first)}"]
    if kill_first:
        os.kill(first.pid, signal.SIGKILL)
        first.wait()
    else:
        fresh = os.path.join(case.root, "play.new")
        script(fresh, case.play_text)
        os.replace(fresh, os.path.join(case.root, "play"))
    second = case.start("none")
    if not second.waiting.wait(timeout=30):
        failures.append(f"the second ./play did not say it waits: {second.lines}")
    case.release()
    output = case.output(second)
    if second.returncode != 0:
        failures.append(f"the second ./play failed: {second.returncode}; {output!r}")
    seen = case.events()
    if "overlap" in seen or not in_order(seen, "built 1", "build 2"):
        failures.append(f"the second build did not wait for the first: {seen}")
    if "game start 2" not in seen:
        failures.append(f"the second game did not start: {seen}")
    return failures


def lingering_child(case):
    """What a build leaves running does not hold the next ./play back."""
    first = case.start("linger")
    output = case.output(first)
    if first.returncode != 0 or "game start 1" not in case.events():
        return [f"the first ./play failed: {first.returncode}; {output}"]
    second = case.start("none")
    output = case.output(second)
    seen = case.events()
    case.release()
    failures = []
    if "lingerer end" in seen or "game start 2" not in seen or output:
        failures.append(f"the second ./play waited for what the first build left running: "
                        f"{seen}; output {output!r}")
    case.until_event("lingerer end")
    return failures


def failed_build(case):
    """A failed build ends ./play with a failure, and no game starts."""
    p = case.start("fail")
    output = case.output(p)
    if p.returncode == 0 or "game start 1" in case.events():
        return [f"exit code {p.returncode}, events {case.events()}; output {output!r}"]
    return []


CASES = {
    "two building at once": two_building,
    "two at once on a built tree": two_built,
    "script replaced while building": lambda case: held_by(case, kill_first=False),
    "first ./play killed while building": lambda case: held_by(case, kill_first=True),
    "build leaves a child running": lingering_child,
    "build fails": failed_build,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--play", required=True)
    args = parser.parse_args()

    def run(name):
        case = Case(args.play)
        try:
            return [f"{name}: {failure}" for failure in CASES[name](case)]
        finally:
            case.close()

    with ThreadPoolExecutor(len(CASES)) as pool:
        failures = [f for found in pool.map(run, CASES) for f in found]
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
