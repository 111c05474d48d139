#!/usr/bin/env python3
"""Times the game from outside and prints each figure against its goal.

  time_game.py <release build dir>

Under the dummy video driver, then under an X display of its own (Xvfb, no
GPU: the display path a remote desktop or a virtual machine gets):
- game_driver (the game's own WinMain, its kit edge wrapped by the linker to
  see presents) idles 13 s in the main menu, then 13 s in a running practice
  match: CPU time over wall time, peak resident memory, threads, the frame
  periods and what the FPS meter shows;
- zoropuni, the real program, idles 10 s in the main menu and is ended with
  SIGTERM: its CPU time over wall time, peak resident memory and threads;
- start-up: game_driver started several times, exec to its first presented
  frame (median and best).
Then on the same X display made to look like a GPU desktop by a preloaded
shim (DRI3 offered; GL_RENDERER a GPU's name, though llvmpipe draws): the
start-up against SDL's accelerated renderer alone, in interleaved starts; and
with DRI3 offered but GL_RENDERER left as the CPU rasteriser it is, the real
program idling in the main menu.
Audio is the dummy driver throughout.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from contextlib import contextmanager

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "game"))
sys.dont_write_bytecode = True  # keep the source tree clean
from harness import Failure, make_run_tree, start_xvfb  # noqa: E402

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-rel")
run_tree = os.path.join(build, "run")
base_env = dict(os.environ, SDL_AUDIODRIVER="dummy", ZP_RUN_TREE=run_tree)
for name in ("SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION", "DISPLAY", "WAYLAND_DISPLAY"):
    base_env.pop(name, None)
misses = []
STARTS = 7
GPU_STARTS = 5


def goal(label, value, ok, text):
    print(f"  {label:<44} {value:<12} goal {text:<22} {'met' if ok else 'MISSED'}")
    if not ok:
        misses.append(label)


def show(label, value):
    print(f"  {label:<44} {value}")


@contextmanager
def xvfb():
    """An X display of its own, ended on the way out."""
    try:
        server, display = start_xvfb()
    except Failure as failure:
        sys.exit(str(failure))
    try:
        yield display
    finally:
        server.terminate()
        server.wait()


def threads_of(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("Threads:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_seconds_of(pid):
    """User and system time so far, from /proc/<pid>/stat."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


def watch(proc, seconds=None, settle=3.0, limit=60):
    """Waits for the process (sending SIGTERM after the given seconds, and
    killing it after `limit`), sampling its thread count. Returns the most
    threads seen, the wait4 status and usage, and the CPU share (%) from
    `settle` seconds after the start to the last sample, or None."""
    most = 0
    start = time.monotonic()
    end = start + seconds if seconds else None
    kill_at = start + limit
    settled = last = None
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            proc.returncode = os.waitstatus_to_exitcode(status)
            steady = None
            if settled and last and last[0] > settled[0]:
                steady = 100 * (last[1] - settled[1]) / (last[0] - settled[0])
            return most, status, usage, steady
        most = max(most, threads_of(proc.pid))
        now = time.monotonic()
        cpu = cpu_seconds_of(proc.pid)
        if cpu is not None and now - start >= settle:
            if settled is None:
                settled = (now, cpu)
            elif end is None or now < end:
                last = (now, cpu)
        if end and now >= end:
            proc.send_signal(signal.SIGTERM)
            end = None
        if now >= kill_at:
            proc.kill()
        time.sleep(0.1)


def driver(env, mode, seconds):
    # Files, not pipes: a full pipe would stall the driver while it is watched.
    with tempfile.TemporaryFile("w+") as out_file, tempfile.TemporaryFile("w+") as err_file:
        t0 = time.monotonic_ns()
        proc = subprocess.Popen([os.path.join(build, "bench", "game", "game_driver")], stdout=out_file,
                                stderr=err_file, text=True,
                                env=dict(env, ZP_BENCH_MODE=mode, ZP_BENCH_SECONDS=str(seconds),
                                         ZP_BENCH_T0_NS=str(t0)))
        threads, _, _, _ = watch(proc, limit=seconds + 30)
        out_file.seek(0)
        err_file.seek(0)
        out, err = out_file.read(), err_file.read()
    figures = dict(line.split(" ", 1) for line in out.splitlines() if " " in line)
    if proc.returncode != 0 or figures.get("exit_code") != "0":
        sys.exit(f"game_driver {mode} failed:\n{out}\n{err}")
    figures["threads"] = str(threads)
    return figures


def driver_runs(env, goals):
    for mode, scene in (("menu", "0"), ("practice", "2")):
        f = driver(env, mode, 13)
        print(f"game_driver, {mode} ({f['frames_presented']} frames, ended in scene {f['final_scene']}):")
        if f["final_scene"] != scene:
            sys.exit(f"the {mode} run did not stay in scene {scene}")
        cpu_goal = goals["cpu_" + mode]
        goal("CPU of one core, after 2 s (%)", f["cpu_percent_steady"], float(f["cpu_percent_steady"]) < cpu_goal,
             f"< {cpu_goal}")
        show("CPU of one core, whole run with start-up (%)", f["cpu_percent_whole_run"])
        goal("peak resident memory (MB)", f["peak_rss_mb"], float(f["peak_rss_mb"]) < goals["rss"],
             f"< {goals['rss']}")
        show("threads, most seen", f["threads"])
        median = float(f["period_median_ms"])
        goal(f"median frame period over {f['steady_periods']} frames (ms)", f["period_median_ms"],
             int(f["steady_periods"]) >= 600 and abs(median - 1017 / 60) <= 0.5, "16.95 +- 0.5, >= 600")
        show("frame period 5th / 95th percentile (ms)", f"{f['period_p05_ms']} / {f['period_p95_ms']}")
        show("longest frame period from the 3rd frame (ms)", f["period_longest_ms"])
        goal("FPS meter, the reading shown longest", f["fps_most_shown"], f["fps_most_shown"] == "60.2", "60.2")
        show("FPS meter readings (frames shown)", f["fps_readings"])


def startup_ms(env):
    t = float(driver(env, "menu", 2)["startup_to_first_present_ms"])
    return t if t >= 0 else float("inf")  # no frame within the run's 2 s


def startup_runs(env, limit):
    """exec to the first presented frame, over several starts."""
    times = sorted(startup_ms(env) for _ in range(STARTS))
    print(f"game_driver, start-up ({STARTS} starts):")
    median = statistics.median(times)
    goal("exec to the first presented frame, median (ms)", f"{median:.1f}", median < limit, f"< {limit}")
    show("  all starts (ms)", " ".join(f"{t:.0f}" for t in times))


def real_program(env, goals):
    """The real program in the main menu, ended by SIGTERM as a window close would."""
    root = make_run_tree(run_tree)
    try:
        start = time.monotonic()
        proc = subprocess.Popen([os.path.join(run_tree, "bin", "zoropuni")], cwd=os.path.join(root, "bin"), env=env)
        threads, status, usage, steady = watch(proc, 10)
        wall = time.monotonic() - start
        code = os.waitstatus_to_exitcode(status)
        print(f"zoropuni, main menu, {wall:.1f} s, exit code {code} after SIGTERM:")
        cpu = 100 * (usage.ru_utime + usage.ru_stime) / wall
        if steady is None:
            sys.exit("zoropuni ended before its CPU could be measured")
        goal("CPU of one core, after 3 s (%)", f"{steady:.2f}", steady < goals["cpu_menu"], f"< {goals['cpu_menu']}")
        show("CPU of one core, whole run with start-up (%)", f"{cpu:.2f}")
        if "rss" in goals:
            goal("peak resident memory (MB)", f"{usage.ru_maxrss / 1024:.1f}", usage.ru_maxrss / 1024 < goals["rss"],
                 f"< {goals['rss']}")
        else:
            show("peak resident memory (MB)", f"{usage.ru_maxrss / 1024:.1f}")
        show("threads, most seen", threads)
        if code != 0:
            misses.append("zoropuni exit code")
    finally:
        shutil.rmtree(root, ignore_errors=True)


def gpu_desktop(env, renderer=None):
    """The X display made to look as if it offered DRI3 (and, given a name,
    as if GL ran on that GPU) to the game."""
    shim = os.path.join(build, "bench", "game", "libgpu_desktop_shim.so")
    return dict(env, LD_PRELOAD=shim, ZP_SHIM_DRI3="1", **({"ZP_SHIM_GL_RENDERER": renderer} if renderer else {}))


def gpu_desktop_runs(env, limit):
    """exec to the first present on an emulated GPU desktop, against the
    accelerated renderer asked for by name, started in turn."""
    gpu = gpu_desktop(env, "AMD Radeon RX 6800 XT (navi21, LLVM 15.0.6, DRM 3.49, 6.1.0-9-amd64)")
    alone = dict(env, SDL_RENDER_DRIVER="opengl")
    ours, theirs = [], []
    for _ in range(GPU_STARTS):
        ours.append(startup_ms(gpu))
        theirs.append(startup_ms(alone))
    print(f"game_driver, start-up on an emulated GPU desktop ({GPU_STARTS} starts each, interleaved):")
    ratio = statistics.median(ours) / statistics.median(theirs)
    show("  the game's own choice, all starts (ms)", " ".join(f"{t:.0f}" for t in sorted(ours)))
    show("  SDL_RENDER_DRIVER=opengl, all starts (ms)", " ".join(f"{t:.0f}" for t in sorted(theirs)))
    goal("first present, median against opengl alone", f"{ratio:.3f}", ratio <= limit, f"<= {limit}")


print("==== dummy video driver")
dummy = dict(base_env, SDL_VIDEODRIVER="dummy")
dummy_goals = {"cpu_menu": 3, "cpu_practice": 10, "rss": 100}
driver_runs(dummy, dummy_goals)
real_program(dummy, dummy_goals)
startup_runs(dummy, 300)

print("==== X display without a GPU (Xvfb)")
with xvfb() as display:
    x = dict(base_env, DISPLAY=display)
    x_goals = {"cpu_menu": 8, "cpu_practice": 10, "rss": 80}
    driver_runs(x, x_goals)
    real_program(x, x_goals)
    startup_runs(x, 150)
    print("==== the same display made to look like a GPU desktop")
    gpu_desktop_runs(x, 1.10)
    print("DRI3 offered, but GL the CPU rasteriser it is:")
    real_program(gpu_desktop(x), {"cpu_menu": 8})

print("all goals met" if not misses else "missed: " + ", ".join(misses))
sys.exit(1 if misses else 0)
