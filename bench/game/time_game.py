#!/usr/bin/env python3
"""Times the game from outside and prints each figure against its goal.

  time_game.py <release build dir>

- game_driver (the game's own WinMain, its kit edge wrapped by the linker to
  see presents) idles 13 s in the main menu, then 13 s in a running practice
  match: start-up to the first presented frame, CPU time over wall time,
  peak resident memory, the frame periods and what the FPS meter shows.
- zoropuni, the real program, idles 10 s in the main menu and is ended with
  SIGTERM: its CPU time over wall time and peak resident memory.
All under the dummy video and audio drivers.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-rel")
run_tree = os.path.join(build, "run")
env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", ZP_RUN_TREE=run_tree)
misses = []


def goal(label, value, ok, text):
    print(f"  {label:<44} {value:<12} goal {text:<22} {'met' if ok else 'MISSED'}")
    if not ok:
        misses.append(label)


def driver(mode, seconds=13):
    t0 = time.monotonic_ns()
    out = subprocess.run([os.path.join(build, "bench", "game", "game_driver")], capture_output=True, text=True,
                         env=dict(env, ZP_BENCH_MODE=mode, ZP_BENCH_SECONDS=str(seconds), ZP_BENCH_T0_NS=str(t0)),
                         timeout=seconds + 30)
    figures = dict(line.split(" ", 1) for line in out.stdout.splitlines() if " " in line)
    if out.returncode != 0 or figures.get("exit_code") != "0":
        sys.exit(f"game_driver {mode} failed:\n{out.stdout}\n{out.stderr}")
    return figures


for mode, scene in (("menu", "0"), ("practice", "2")):
    f = driver(mode)
    print(f"game_driver, {mode} ({f['frames_presented']} frames, ended in scene {f['final_scene']}):")
    if f["final_scene"] != scene:
        sys.exit(f"the {mode} run did not stay in scene {scene}")
    goal("start-up to the first presented frame (ms)", f["startup_to_first_present_ms"],
         float(f["startup_to_first_present_ms"]) < 300, "< 300")
    goal("CPU of one core, whole run (%)", f["cpu_percent_whole_run"], float(f["cpu_percent_whole_run"]) < 10, "< 10")
    goal("CPU of one core, after 2 s (%)", f["cpu_percent_steady"], float(f["cpu_percent_steady"]) < 10, "< 10")
    goal("peak resident memory (MB)", f["peak_rss_mb"], float(f["peak_rss_mb"]) < 100, "< 100")
    median = float(f["period_median_ms"])
    goal(f"median frame period over {f['steady_periods']} frames (ms)", f["period_median_ms"],
         int(f["steady_periods"]) >= 600 and abs(median - 1017 / 60) <= 0.5, "16.95 +- 0.5, >= 600")
    print(f"  {'frame period 5th / 95th percentile (ms)':<44} {f['period_p05_ms']} / {f['period_p95_ms']}")
    goal("FPS meter, the reading shown longest", f["fps_most_shown"], f["fps_most_shown"] == "60.2", "60.2")
    print(f"  {'FPS meter readings (frames shown)':<44} {f['fps_readings']}")

# The real program in the main menu, ended by SIGTERM as a window close would.
with tempfile.TemporaryDirectory(prefix="zp_time_") as root:
    for folder in ("img", "sound", "bgm"):
        os.symlink(os.path.join(run_tree, folder), os.path.join(root, folder))
    os.mkdir(os.path.join(root, "bin"))
    os.mkdir(os.path.join(root, "data"))
    start = time.monotonic()
    proc = subprocess.Popen([os.path.join(run_tree, "bin", "zoropuni")], cwd=os.path.join(root, "bin"), env=env)
    time.sleep(10)
    proc.send_signal(signal.SIGTERM)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    print(f"zoropuni, main menu, {wall:.1f} s, exit code {code} after SIGTERM:")
    cpu = 100 * (usage.ru_utime + usage.ru_stime) / wall
    goal("CPU of one core, whole run (%)", f"{cpu:.2f}", cpu < 10, "< 10")
    goal("peak resident memory (MB)", f"{usage.ru_maxrss / 1024:.1f}", usage.ru_maxrss / 1024 < 100, "< 100")
    if code != 0:
        misses.append("zoropuni exit code")

print("all goals met" if not misses else "missed: " + ", ".join(misses))
sys.exit(1 if misses else 0)
